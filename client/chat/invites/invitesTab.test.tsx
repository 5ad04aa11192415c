import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { serverApi } from '../../account/api';
import type { ServerInvite, User } from '../../account/records';
import { useAuthStore } from '../../account/session';
import { setLocalePreference } from '../../foundation/i18n';
import { useToastStore } from '../../ui/toasts/toastStore';
import { server } from '../testing/communityFactory';
import { createInviteSettingsStore, latestInvite, type InviteSettingsApi } from './inviteSettingsStore';
import { InvitesTab } from './views/InvitesTab';

function invite(id: string, overrides: Partial<ServerInvite> = {}): ServerInvite {
  return { id, code: `code-${id}`, creatorDisplayName: 'Ayşe', createdAt: '2026-05-01T10:00:00Z', expiresAt: null, maxUses: null, useCount: 0, ...overrides };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

function fakeApi(overrides: Partial<InviteSettingsApi> = {}): InviteSettingsApi {
  return {
    createInvite: vi.fn(async (_serverId: string, isUnlimited: boolean) => invite('new', { expiresAt: isUnlimited ? null : '2026-05-02T10:00:00Z' })),
    getInvites: vi.fn(async () => [invite('a'), invite('b')]),
    deleteInvite: vi.fn(async () => undefined),
    ...overrides,
  };
}

describe('invite settings store', () => {
  it('shows the created invite on the latest card until it is deleted, then the newest listed', async () => {
    const store = createInviteSettingsStore(fakeApi());
    store.getState().open('s1');
    await store.getState().loadHistory();
    expect(latestInvite(store.getState())?.id).toBe('a');
    await store.getState().create(false, false);
    expect(latestInvite(store.getState())?.id).toBe('new');
    await store.getState().remove('new');
    expect(latestInvite(store.getState())?.id).toBe('a');
    await store.getState().remove('a');
    expect(store.getState().invites?.map((entry) => entry.id)).toEqual(['b']);
  });

  it('drops a history answer for a server the tab has left', async () => {
    const first = deferred<ServerInvite[]>();
    const api = fakeApi({ getInvites: vi.fn().mockReturnValueOnce(first.promise).mockResolvedValue([invite('s2-only')]) });
    const store = createInviteSettingsStore(api);
    store.getState().open('s1');
    const stale = store.getState().loadHistory();
    store.getState().open('s2');
    await store.getState().loadHistory();
    first.resolve([invite('s1-only')]);
    await stale;
    expect(store.getState().invites?.map((entry) => entry.id)).toEqual(['s2-only']);
  });

  it('keeps the list when a deletion fails, and runs one deletion at a time', async () => {
    const refused = deferred<void>();
    const api = fakeApi({ deleteInvite: vi.fn(() => refused.promise.then(() => Promise.reject(new Error('no')))) });
    const store = createInviteSettingsStore(api);
    store.getState().open('s1');
    await store.getState().loadHistory();
    const first = store.getState().remove('a');
    await store.getState().remove('b');
    expect(api.deleteInvite).toHaveBeenCalledTimes(1);
    refused.resolve();
    await expect(first).rejects.toThrow('no');
    expect(store.getState().invites?.map((entry) => entry.id)).toEqual(['a', 'b']);
    expect(store.getState().deletingId).toBeNull();
  });
});

describe('invites tab', () => {
  const ME = 'me';
  beforeEach(() => {
    setLocalePreference('en');
    useAuthStore.setState({ user: { id: ME, username: 'me', displayName: 'Me' } as User, isAuthenticated: true });
    useToastStore.setState({ toasts: [] });
    vi.spyOn(serverApi, 'getInvites').mockResolvedValue([invite('a', { maxUses: 5, useCount: 2, expiresAt: '2000-01-01T00:00:00Z' }), invite('b', { useCount: 7 })]);
    vi.spyOn(serverApi, 'createInvite').mockResolvedValue(invite('new'));
    vi.spyOn(serverApi, 'deleteInvite').mockResolvedValue(undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  const toasts = () => useToastStore.getState().toasts.map((entry) => `${entry.type}: ${entry.message}`);

  it.each<[string, string[], string, string | null, boolean, boolean]>([
    ['create and manage', ['CreateInvites', 'ManageInvites'], 'Create + manage', 'Create 24-hour invite', true, false],
    ['create only', ['CreateInvites'], 'Create only', 'Create 24-hour invite', false, false],
    ['manage only', ['ManageInvites'], 'Manage only', null, true, true],
  ])('%s', async (_name, permissions, chip, createLabel, history, hint) => {
    render(<InvitesTab server={server('s1', { currentUserPermissions: permissions })} />);
    expect(screen.getByTestId('invite-access').textContent).toBe(chip);
    expect(screen.queryByRole('button', { name: createLabel ?? 'Create 24-hour invite' }) !== null).toBe(createLabel !== null);
    expect(screen.queryByText('This role needs the `Create invites` permission to generate a new link.') !== null).toBe(hint);
    if (history) {
      const rows = await screen.findAllByTestId('invite-entry');
      expect(rows.map((row) => row.textContent)).toEqual([
        expect.stringContaining('Status: ExpiredUses: 2 / 5'),
        expect.stringContaining('Status: PermanentUses: 7 / unlimited'),
      ]);
      expect(rows[0].textContent).toContain('Created by: Ayşe');
    } else {
      expect(screen.queryByText('Invite history')).toBeNull();
      expect(serverApi.getInvites).not.toHaveBeenCalled();
    }
  });

  it('creates a permanent invite for a manager, shows it as the latest link and reloads the history', async () => {
    render(<InvitesTab server={server('s1', { currentUserPermissions: ['CreateInvites', 'ManageInvites'] })} />);
    await screen.findAllByTestId('invite-entry');
    fireEvent.click(screen.getByRole('switch', { name: /Permanent invite/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Create permanent invite' }));
    await waitFor(() => expect(screen.getByTestId('latest-invite-code').textContent).toBe('code-new'));
    expect(serverApi.createInvite).toHaveBeenCalledWith('s1', true);
    expect(serverApi.getInvites).toHaveBeenCalledTimes(2);
    expect(toasts()).toContain('success: Permanent invite link created');
  });

  it('deletes an invite from the history with an info toast, and reports a refused deletion', async () => {
    render(<InvitesTab server={server('s1', { currentUserPermissions: ['ManageInvites'] })} />);
    const [first] = await screen.findAllByTestId('invite-entry');
    fireEvent.click(within(first).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.getAllByTestId('invite-entry')).toHaveLength(1));
    expect(serverApi.deleteInvite).toHaveBeenCalledWith('s1', 'a');
    expect(toasts()).toContain('info: Invite link deleted');

    vi.mocked(serverApi.deleteInvite).mockRejectedValueOnce(new Error('offline'));
    await act(async () => fireEvent.click(within(screen.getByTestId('invite-entry')).getByRole('button', { name: 'Delete' })));
    await waitFor(() => expect(toasts()).toContain('error: The invite could not be deleted.'));
    expect(screen.getAllByTestId('invite-entry')).toHaveLength(1);
  });
});
