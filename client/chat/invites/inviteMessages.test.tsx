import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inviteApi } from '../../account/api';
import type { InvitePreview } from '../../account/records';
import { setLocalePreference } from '../../foundation/i18n';
import { replyPreviewText } from '../composer/replyPreview';
import { useServerStore } from '../servers/serverStore';
import { server } from '../testing/communityFactory';
import { registerInviteJoiner } from './inviteJoiner';
import {
  inviteCardStatus,
  inviteCodeFromContentLinks,
  inviteCodeFromMessage,
  inviteCodeFromWebLink,
} from './inviteMessages';
import { createInvitePreviewCache } from './invitePreviewCache';
import { InviteCard } from './views/InviteCard';

const ORIGIN = 'http://127.0.0.1:8787';
const NOW = Date.parse('2026-05-01T12:00:00Z');

function preview(overrides: Partial<InvitePreview> = {}): InvitePreview {
  return {
    serverId: 's9',
    serverName: 'Deep Circuit',
    serverIconUrl: null,
    memberCount: 1200,
    expiresAt: null,
    maxUses: null,
    useCount: 0,
    ...overrides,
  };
}

describe('invites in messages', () => {
  it.each<[string, string | null]>([
    ['murmika-invite:Ab3dEf9h', 'Ab3dEf9h'],
    ['  murmika-invite:  Ab3d  ', 'Ab3d'],
    ['murmika-invite:   ', null],
    ['see murmika-invite:Ab3d', null],
    ['Murmika-Invite:Ab3d', null],
  ])('message %j is the invite %j', (content, code) => {
    expect(inviteCodeFromMessage(content)).toBe(code);
  });

  it.each<[string, string | null]>([
    [`${ORIGIN}/en/invite/Ab3d`, 'Ab3d'],
    [`${ORIGIN}/tr/invite/Ab3d?ref=x#y`, 'Ab3d'],
    [`${ORIGIN}/de/invite/Ab3d`, null],
    [`${ORIGIN}/en/invite/Ab3d/extra`, null],
    ['https://elsewhere.example/en/invite/Ab3d', null],
    ['not a url', null],
  ])('link %s leads to %j', (url, code) => {
    expect(inviteCodeFromWebLink(url, ORIGIN)).toBe(code);
  });

  it('takes the first invite link of a message and ignores other links', () => {
    expect(
      inviteCodeFromContentLinks(
        `look https://x.example/a then ${ORIGIN}/en/invite/Q1 and ${ORIGIN}/en/invite/Q2`,
        ORIGIN,
      ),
    ).toBe('Q1');
    expect(inviteCodeFromContentLinks('no links here', ORIGIN)).toBeNull();
  });

  it.each<[string, Partial<InvitePreview>, ReturnType<typeof inviteCardStatus>]>([
    ['no expiry, no limit', {}, 'permanent'],
    ['a future expiry', { expiresAt: '2026-05-02T12:00:00Z' }, 'temporary'],
    ['an expiry now', { expiresAt: '2026-05-01T12:00:00Z' }, 'expired'],
    ['uses equal to the limit', { maxUses: 3, useCount: 3 }, 'usedUp'],
    ['expired and used up', { expiresAt: '2026-04-01T12:00:00Z', maxUses: 1, useCount: 1 }, 'expired'],
    ['uses under the limit', { maxUses: 3, useCount: 2 }, 'permanent'],
  ])('%s reads %s', (_name, overrides, status) => {
    expect(inviteCardStatus(preview(overrides), NOW)).toBe(status);
  });

  it('shows an invite message as "Sunucu daveti" in a reply preview', () => {
    const labels = { userLabel: () => null, roleLabel: () => null };
    expect(replyPreviewText({ content: 'murmika-invite:Ab3d', isDeleted: false, attachments: [] }, labels)).toBe(
      'Sunucu daveti',
    );
    expect(replyPreviewText({ content: 'murmika-invite:  ', isDeleted: false, attachments: [] }, labels)).toBe(
      'murmika-invite:',
    );
  });
});

describe('invite preview cache', () => {
  it('shares one request between simultaneous lookups and keeps only successes', async () => {
    const get = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(preview());
    const cache = createInvitePreviewCache(get);
    await expect(cache.lookup('c')).rejects.toThrow('offline');
    expect(cache.cached('c')).toBeNull();
    const [first, second] = await Promise.all([cache.lookup('c'), cache.lookup('c')]);
    expect(first).toBe(second);
    expect(cache.cached('c')).toBe(first);
    await cache.lookup('c');
    expect(get).toHaveBeenCalledTimes(2);
  });
});

describe('invite card', () => {
  const join = vi.fn<(code: string) => Promise<void>>();
  beforeEach(() => {
    setLocalePreference('en');
    useServerStore.getState().reset();
    join.mockReset().mockResolvedValue(undefined);
    registerInviteJoiner(join);
  });
  afterEach(() => vi.restoreAllMocks());

  it('loads the preview, then joins with its button', async () => {
    vi.spyOn(inviteApi, 'get').mockResolvedValue(preview({ expiresAt: new Date(Date.now() + 3600_000).toISOString() }));
    render(<InviteCard code="card-join" />);
    expect(screen.getByRole('status').textContent).toBe('Loading invite details...');
    await screen.findByText('Deep Circuit');
    expect(screen.getByText('1,200 members')).toBeTruthy();
    expect(screen.getByText('24-hour invite')).toBeTruthy();
    expect(screen.getByText('DC')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Join' }));
    await waitFor(() => expect(join).toHaveBeenCalledWith('card-join'));
  });

  it('offers "Open" for a server already listed, and no join for a used-up invite', async () => {
    useServerStore.getState().setServers([server('s9')]);
    vi.spyOn(inviteApi, 'get')
      .mockResolvedValueOnce(preview())
      .mockResolvedValueOnce(preview({ maxUses: 2, useCount: 2 }));
    const { unmount } = render(<InviteCard code="card-open" />);
    expect((await screen.findByRole('button', { name: 'Open' })).hasAttribute('disabled')).toBe(false);
    unmount();
    render(<InviteCard code="card-used" />);
    await screen.findByText('Usage limit reached');
    expect(screen.getByRole('button', { name: 'Open' }).hasAttribute('disabled')).toBe(true);
  });

  it('says so when the invite cannot be looked up', async () => {
    vi.spyOn(inviteApi, 'get').mockRejectedValue(new Error('gone'));
    render(<InviteCard code="card-gone" />);
    await screen.findByText('This invite cannot be opened right now.');
  });
});
