import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../../../account/session';
import { useToastStore } from '../../../../ui/toasts/toastStore';
import { category, channel, member, role, server } from '../../../testing/communityFactory';
import { overrideEditing } from '../../permissionOverrideEditing';
import type { PermissionOverride } from '../../serverRecords';
import { useServerStore } from '../../serverStore';
import { PermissionOverridesDialog } from './PermissionOverridesDialog';
import { PermissionsTab } from './PermissionsTab';

const rule = (overrides: Partial<PermissionOverride>): PermissionOverride => ({
  targetType: 'Everyone',
  targetRoleId: null,
  targetUserId: null,
  allowPermissions: [],
  denyPermissions: [],
  ...overrides,
});

beforeEach(() => {
  useAuthStore.setState({
    user: {
      id: 'me',
      username: 'me',
      displayName: 'Me',
      email: '',
      avatarUrl: null,
      status: 'online',
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    },
    isAuthenticated: true,
  });
  useToastStore.setState({ toasts: [] });
  useServerStore.setState({
    servers: [server('s1', { ownerId: 'me' })],
    categories: { s1: [category('k2', 2), category('k1', 1)] },
    channels: { s1: [channel('c1', { categoryId: 'k1' })] },
    roles: {
      s1: [
        role('base', 0, { isSystemDefault: true }),
        role('mods', 3, { name: 'Moderators' }),
        role('regs', 1, { name: 'Regulars' }),
      ],
    },
    members: { s1: [member('me'), member('u2', { displayName: 'Mert' })] },
  });
});
afterEach(() => vi.restoreAllMocks());

const settle = () => act(async () => undefined);

describe('permission rules dialog', () => {
  it('lists @everyone first, adds rules once, toggles allow and deny, and saves only rules that say something', async () => {
    vi.spyOn(overrideEditing, 'load').mockResolvedValue([
      rule({ targetType: 'Member', targetUserId: 'u2', denyPermissions: ['SendMessages'] }),
    ]);
    const save = vi.spyOn(overrideEditing, 'save').mockResolvedValue();
    const onClose = vi.fn();
    render(
      <PermissionOverridesDialog serverId="s1" resource={{ kind: 'channel', id: 'c1' }} name="c1" onClose={onClose} />,
    );
    await settle();

    const titles = () =>
      Array.from(document.querySelectorAll('.override-rule__title')).map((title) => title.textContent);
    expect(titles()).toEqual(['@everyone', 'Mert']);
    const addRole = screen.getByRole('combobox', { name: 'Add role rule' });
    expect(within(addRole).queryByText('base')).toBeNull();
    fireEvent.change(addRole, { target: { value: 'mods' } });
    fireEvent.change(addRole, { target: { value: 'mods' } });
    expect(titles()).toEqual(['@everyone', 'Mert', 'Moderators']);

    const everyone = screen.getByTestId('override-rule-everyone');
    const viewChannel = within(everyone).getByRole('group', { name: 'View channel' });
    fireEvent.click(within(viewChannel).getByRole('button', { name: 'Allow' }));
    fireEvent.click(within(viewChannel).getByRole('button', { name: 'Deny' }));
    expect(within(viewChannel).getByRole('button', { name: 'Deny' }).getAttribute('aria-pressed')).toBe('true');
    expect(within(viewChannel).getByRole('button', { name: 'Allow' }).getAttribute('aria-pressed')).toBe('false');

    fireEvent.click(screen.getByTestId('overrides-save'));
    await settle();
    expect(save).toHaveBeenCalledWith('s1', { kind: 'channel', id: 'c1' }, [
      expect.objectContaining({ targetType: 'Everyone', allowPermissions: [], denyPermissions: ['ViewChannel'] }),
      expect.objectContaining({ targetType: 'Member', targetUserId: 'u2' }),
    ]);
    expect(onClose).toHaveBeenCalled();
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual(['Permissions updated']);
  });

  it('keeps the dialog and the edits open when saving fails', async () => {
    vi.spyOn(overrideEditing, 'load').mockResolvedValue([]);
    vi.spyOn(overrideEditing, 'save').mockRejectedValue(new Error('offline'));
    const onClose = vi.fn();
    render(
      <PermissionOverridesDialog serverId="s1" resource={{ kind: 'category', id: 'k1' }} name="k1" onClose={onClose} />,
    );
    await settle();
    fireEvent.click(screen.getByTestId('overrides-save'));
    await settle();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('alert').textContent).toBeTruthy();
    expect(screen.getByTestId('overrides-save').hasAttribute('disabled')).toBe(false);
  });
});

describe('permissions tab', () => {
  it('preselects the first category, cycles pills and saves the rules as shown', async () => {
    const load = vi.spyOn(overrideEditing, 'load').mockResolvedValue([]);
    const save = vi.spyOn(overrideEditing, 'save').mockResolvedValue();
    render(<PermissionsTab serverId="s1" />);
    await settle();
    expect(load).toHaveBeenCalledWith('s1', { kind: 'category', id: 'k1' });

    fireEvent.click(screen.getByRole('button', { name: 'New rule' }));
    const card = screen.getByTestId('permissions-tab-rule');
    expect((within(card).getByRole('combobox', { name: 'Role' }) as HTMLSelectElement).value).toBe('mods');
    const pill = () => card.querySelector<HTMLButtonElement>('[data-permission="ViewChannel"]')!;
    fireEvent.click(pill());
    expect(pill().getAttribute('aria-label')).toBe('View channel: Allowed');
    fireEvent.click(pill());
    expect(pill().getAttribute('aria-label')).toBe('View channel: Denied');
    fireEvent.click(pill());
    expect(pill().getAttribute('aria-label')).toBe('View channel: Allowed');

    fireEvent.change(within(card).getByRole('combobox', { name: 'Applies to' }), { target: { value: 'Member' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await settle();
    expect(save).toHaveBeenCalledWith('s1', { kind: 'category', id: 'k1' }, [
      rule({ targetType: 'Member', targetUserId: 'me', allowPermissions: ['ViewChannel'] }),
    ]);

    fireEvent.click(screen.getByRole('button', { name: 'Channels' }));
    await settle();
    expect(load).toHaveBeenLastCalledWith('s1', { kind: 'channel', id: 'c1' });
  });

  it('says so when the rules cannot be loaded', async () => {
    vi.spyOn(overrideEditing, 'load').mockRejectedValue(new Error('offline'));
    render(<PermissionsTab serverId="s1" />);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('The permissions could not be loaded.');
    expect(screen.getByRole('button', { name: 'Save' }).hasAttribute('disabled')).toBe(true);
  });
});
