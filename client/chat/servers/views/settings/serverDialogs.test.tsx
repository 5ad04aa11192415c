import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../../../account/records';
import { useAuthStore } from '../../../../account/session';
import { setLocalePreference } from '../../../../foundation/i18n';
import { member, role, server } from '../../../testing/communityFactory';
import { useServerStore } from '../../serverStore';
import { roleOperations } from '../roles/sessionRoleOperations';
import { CreateServerForm } from './CreateServerForm';
import { checkEmojiRename, checkNewEmoji } from './emojiForm';
import { useServerDialogsStore } from './serverDialogsStore';
import { ServerDialogs } from './ServerDialogs';
import { emojiOperations } from './sessionEmojiOperations';
import { serverManagement } from './sessionServerManagement';

vi.mock('./sessionServerManagement', () => ({
  serverManagement: {
    createServer: vi.fn(),
    renameServer: vi.fn(),
    uploadImage: vi.fn(),
    removeImage: vi.fn(),
    removeServer: vi.fn(),
  },
}));
vi.mock('./sessionEmojiOperations', () => ({
  emojiOperations: { load: vi.fn(), create: vi.fn(), rename: vi.fn(), remove: vi.fn() },
}));
vi.mock('../permissions/PermissionsTab', () => ({ PermissionsTab: () => null }));
vi.mock('../roles/sessionRoleOperations', () => ({
  roleOperations: { createRole: vi.fn(), saveRole: vi.fn(), deleteRole: vi.fn(), reorderRoles: vi.fn() },
}));

const ME = 'me';

beforeEach(() => {
  vi.clearAllMocks();
  setLocalePreference('en');
  vi.mocked(emojiOperations.load).mockResolvedValue({ own: [], external: [] });
  useAuthStore.setState({ user: { id: ME, username: 'me', displayName: 'Me' } as User, isAuthenticated: true });
  useServerStore.getState().reset();
  useServerDialogsStore.getState().close();
});

function openSettings(options: {
  owner?: boolean;
  permissions?: string[];
  tab?: Parameters<ReturnType<typeof useServerDialogsStore.getState>['openServerSettings']>[1];
}) {
  useServerStore.getState().setServers([
    server('s1', {
      name: 'Deep Circuit',
      ownerId: options.owner ? ME : 'other',
      currentUserPermissions: options.permissions ?? [],
    }),
  ]);
  render(<ServerDialogs />);
  act(() => useServerDialogsStore.getState().openServerSettings('s1', options.tab));
}

const tabNames = () => screen.getAllByRole('tab').map((tab) => tab.textContent);
const selectedTab = () =>
  screen.getAllByRole('tab').find((tab) => tab.getAttribute('aria-selected') === 'true')?.textContent;

describe('server settings tabs', () => {
  it.each([
    ['the owner', { owner: true }, ['General', 'Permissions', 'Roles', 'Emojis', 'Logs', 'Bans', 'Invites'], 'General'],
    [
      'an administrator',
      { permissions: ['Administrator'] },
      ['General', 'Permissions', 'Roles', 'Emojis', 'Logs', 'Bans', 'Invites'],
      'General',
    ],
    ['a role manager', { permissions: ['ManageRoles'] }, ['Permissions', 'Roles', 'Logs', 'Bans'], 'Permissions'],
    ['an emoji keeper', { permissions: ['ManageCustomEmoji'] }, ['Emojis'], 'Emojis'],
    ['a moderator who invites', { permissions: ['BanMembers', 'ManageInvites'] }, ['Logs', 'Bans', 'Invites'], 'Logs'],
    ['an inviter', { permissions: ['CreateInvites'] }, ['Invites'], 'Invites'],
    ['nobody special', { permissions: [] }, ['General'], 'General'],
  ])('%s sees the permitted tabs and starts on the first', (_name, who, tabs, first) => {
    openSettings(who);
    expect(tabNames()).toEqual(tabs);
    expect(selectedTab()).toBe(first);
  });

  it.each([
    ['a requested tab that is shown opens', { owner: true, tab: 'emojis' as const }, 'Emojis'],
    [
      'a requested tab that is not permitted falls back to the first',
      { permissions: ['ManageCustomEmoji'], tab: 'roles' as const },
      'Emojis',
    ],
  ])('%s', (_name, who, expected) => {
    openSettings(who);
    expect(selectedTab()).toBe(expected);
  });

  it('renames in General, then closes the dialog', async () => {
    vi.mocked(serverManagement.renameServer).mockResolvedValue(server('s1', { name: 'New' }));
    openSettings({ owner: true });
    const name = screen.getByLabelText('Server name');
    fireEvent.change(name, { target: { value: '   ' } });
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(name, { target: { value: ' New ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(useServerDialogsStore.getState().open).toBeNull());
    expect(serverManagement.renameServer).toHaveBeenCalledWith('s1', 'New');
  });

  it('a refused rename keeps the dialog open', async () => {
    vi.mocked(serverManagement.renameServer).mockRejectedValue(new Error('403'));
    openSettings({ owner: true });
    fireEvent.change(screen.getByLabelText('Server name'), { target: { value: 'New' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Save' })).toHaveProperty('disabled', false));
    expect(useServerDialogsStore.getState().open).not.toBeNull();
  });

  it('closes when its server is removed meanwhile', () => {
    openSettings({ owner: true });
    act(() => useServerStore.getState().removeServer('s1'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(useServerDialogsStore.getState().open).toBeNull();
  });

  it('removing an image is offered only when the server has one', () => {
    openSettings({ owner: true });
    expect(screen.getByRole('button', { name: 'Remove icon' })).toHaveProperty('disabled', true);
    act(() => useServerStore.getState().updateServer(server('s1', { ownerId: ME, iconUrl: '/icon.png' })));
    expect(screen.getByRole('button', { name: 'Remove icon' })).toHaveProperty('disabled', false);
    expect(screen.getByRole('button', { name: 'Remove banner' })).toHaveProperty('disabled', true);
  });
});

describe('deleting a server', () => {
  beforeEach(() => {
    useServerStore.getState().setServers([server('s1', { name: 'Deep Circuit', ownerId: ME })]);
    render(<ServerDialogs />);
    act(() => useServerDialogsStore.getState().openDeleteServer('s1', 'rail'));
  });

  it('stays disabled until the name is typed exactly; Enter confirms', async () => {
    vi.mocked(serverManagement.removeServer).mockResolvedValue();
    const input = screen.getByLabelText('Server name');
    const button = screen.getByRole('button', { name: 'Delete server' });
    for (const typed of ['deep circuit', 'Deep', '']) {
      fireEvent.change(input, { target: { value: typed } });
      fireEvent.keyDown(input, { key: 'Enter' });
      expect(button).toHaveProperty('disabled', true);
    }
    expect(serverManagement.removeServer).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: ' Deep Circuit ' } });
    expect(button).toHaveProperty('disabled', false);
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(useServerDialogsStore.getState().open).toBeNull());
    expect(serverManagement.removeServer).toHaveBeenCalledWith('s1', 'delete', 'rail');
  });

  it('a refusal is shown in the dialog, which stays open', async () => {
    vi.mocked(serverManagement.removeServer).mockRejectedValue(new Error('500'));
    fireEvent.change(screen.getByLabelText('Server name'), { target: { value: 'Deep Circuit' } });
    fireEvent.click(screen.getByRole('button', { name: 'Delete server' }));
    expect(await within(screen.getByRole('dialog')).findByRole('alert')).toHaveProperty(
      'textContent',
      'The server could not be deleted',
    );
    expect(useServerDialogsStore.getState().open).not.toBeNull();
  });
});

describe('creating a server', () => {
  it('sends the trimmed name, says it is busy, and hands the new server back', async () => {
    let finish: (value: ReturnType<typeof server>) => void = () => undefined;
    vi.mocked(serverManagement.createServer).mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const onDone = vi.fn();
    render(<CreateServerForm onDone={onDone} />);
    const input = screen.getByRole('textbox', { name: 'Server name' });
    expect(input.getAttribute('placeholder')).toBe('For example: Deep Circuit');
    expect(screen.getByRole('button', { name: 'Create server' })).toHaveProperty('disabled', true);
    fireEvent.change(input, { target: { value: '  Deep Circuit ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create server' }));
    expect(screen.getByRole('button', { name: 'Creating...' })).toHaveProperty('disabled', true);
    expect(serverManagement.createServer).toHaveBeenCalledWith('Deep Circuit');
    await act(async () => finish(server('new', { name: 'Deep Circuit' })));
    expect(onDone).toHaveBeenCalledWith(expect.objectContaining({ id: 'new' }));
  });

  it('shows a failure under the field and keeps the name', async () => {
    vi.mocked(serverManagement.createServer).mockRejectedValue(new Error('offline'));
    const onDone = vi.fn();
    render(<CreateServerForm onDone={onDone} />);
    fireEvent.change(screen.getByRole('textbox', { name: 'Server name' }), { target: { value: 'Deep Circuit' } });
    fireEvent.submit(screen.getByRole('textbox', { name: 'Server name' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Something went wrong while creating the server.');
    expect(screen.getByRole('textbox', { name: 'Server name' })).toHaveProperty('value', 'Deep Circuit');
    expect(onDone).not.toHaveBeenCalled();
  });
});

describe('leaving a server', () => {
  it('asks, then leaves from where it was asked', async () => {
    vi.mocked(serverManagement.removeServer).mockResolvedValue();
    useServerStore.getState().setServers([server('s1', { name: 'Deep Circuit' })]);
    render(<ServerDialogs />);
    act(() => useServerDialogsStore.getState().openLeaveServer('s1', 'rail'));
    const dialog = screen.getByRole('dialog', { name: 'Leave Deep Circuit?' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Leave server' }));
    await waitFor(() => expect(useServerDialogsStore.getState().open).toBeNull());
    expect(serverManagement.removeServer).toHaveBeenCalledWith('s1', 'leave', 'rail');
  });
});

describe('the role editor in settings', () => {
  const ROLES = [
    role('base', 0, { isSystemDefault: true, name: '@everyone' }),
    role('high', 2, { name: 'High' }),
    role('low', 1, { name: 'Low' }),
  ];

  function openRoles(myRoles: string[]) {
    useServerStore.getState().setRoles('s1', ROLES);
    useServerStore.getState().setMembers('s1', [member(ME, { roleIds: myRoles })]);
    openSettings({ permissions: ['ManageRoles'], tab: 'roles' });
  }

  it('lists roles highest first with the base role last', () => {
    openRoles(['high']);
    const rows = screen.getAllByTestId(/^role-row-/).map((row) => row.textContent);
    expect(rows).toEqual(['High', 'Low', '@everyoneSystem']);
  });

  it.each([
    [
      'a role below my rank is fully editable',
      ['high'],
      'Low',
      { name: false, colour: false, permission: false, delete: false },
    ],
    ['my own rank is read-only', ['high'], 'High', { name: true, colour: true, permission: true, delete: true }],
    [
      'the base role offers only its permissions',
      ['low'],
      '@everyone',
      { name: true, colour: true, permission: false, delete: null },
    ],
  ])('%s', (_name, myRoles, target, disabled) => {
    openRoles(myRoles);
    fireEvent.click(screen.getByRole('button', { name: new RegExp(`^${target}`) }));
    const editor = screen.getByRole('form', { name: target });
    expect(within(editor).getByLabelText('Role name')).toHaveProperty('disabled', disabled.name);
    expect(within(editor).getByRole('button', { name: 'Clear colour' })).toHaveProperty('disabled', true);
    expect(within(editor).getByRole('button', { name: '#E67E22' })).toHaveProperty('disabled', disabled.colour);
    expect(within(editor).getByRole('switch', { name: /^Administrator/ })).toHaveProperty(
      'disabled',
      disabled.permission,
    );
    const remove = within(editor).queryByRole('button', { name: 'Delete' });
    expect(remove === null ? null : (remove as HTMLButtonElement).disabled).toBe(disabled.delete);
  });

  it('creates a role and selects it', async () => {
    openRoles(['high']);
    vi.mocked(roleOperations.createRole).mockImplementation(async () => {
      useServerStore.getState().setRoles('s1', [...ROLES, role('fresh', 1, { name: 'new role' })]);
      return role('fresh', 1, { name: 'new role' });
    });
    fireEvent.click(screen.getByRole('button', { name: 'Create role' }));
    expect(await screen.findByRole('form', { name: 'new role' })).toBeTruthy();
  });

  it('Escape in the delete confirmation closes only the confirmation', () => {
    openRoles(['high']);
    fireEvent.click(screen.getByRole('button', { name: /^Low/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(screen.getAllByRole('dialog')).toHaveLength(2);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(useServerDialogsStore.getState().open).not.toBeNull();
    expect(roleOperations.deleteRole).not.toHaveBeenCalled();
  });

  it('deleting a role asks first, then deletes it', async () => {
    vi.mocked(roleOperations.deleteRole).mockResolvedValue();
    openRoles(['high']);
    fireEvent.click(screen.getByRole('button', { name: /^Low/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    const confirm = screen.getByRole('dialog', { name: 'Delete the role "Low"?' });
    fireEvent.click(within(confirm).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(roleOperations.deleteRole).toHaveBeenCalledWith('s1', 'low'));
  });

  it('without a rank the create button is disabled', () => {
    openRoles([]);
    expect(screen.getByRole('button', { name: 'Create role' })).toHaveProperty('disabled', true);
  });
});

describe('custom emoji form', () => {
  it.each([
    ['', 'smile.png', 'serverSettings.emojis.nameRequired'],
    ['   ', null, 'serverSettings.emojis.nameRequired'],
    ['x'.repeat(33), 'a.png', 'serverSettings.emojis.nameRequired'],
    ['party', null, 'serverSettings.emojis.fileRequired'],
  ])('name %j with file %j is refused with %s', (name, fileName, errorKey) => {
    const file = fileName ? new File(['x'], fileName, { type: 'image/png' }) : null;
    expect(checkNewEmoji(name, file)).toEqual({ ok: false, errorKey });
  });

  it.each([
    ['party.gif', '', true],
    ['party.GIF', 'application/octet-stream', true],
    ['party', 'image/gif', true],
    ['party.png', 'image/png', false],
    ['party.webp', 'image/webp', false],
  ])('%s (%s) is animated: %s', (fileName, type, animated) => {
    expect(checkNewEmoji(' party ', new File(['x'], fileName, { type }))).toEqual({
      ok: true,
      name: 'party',
      isAnimated: animated,
    });
  });

  it.each([
    ['', null],
    ['  ', null],
    [' ok ', 'ok'],
  ])('rename to %j gives %j', (name, expected) => {
    expect(checkEmojiRename(name)).toBe(expected);
  });

  it('shows the checks in the tab and creates with the trimmed name', async () => {
    vi.mocked(emojiOperations.create).mockResolvedValue();
    openSettings({ permissions: ['ManageCustomEmoji'] });
    const form = screen.getByRole('form', { name: 'New emoji' });
    fireEvent.click(within(form).getByRole('button', { name: 'Create emoji' }));
    expect(within(form).getByRole('alert').textContent).toBe('An emoji name is required.');
    fireEvent.change(within(form).getByLabelText('Emoji name'), { target: { value: ' party ' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Create emoji' }));
    expect(within(form).getByRole('alert').textContent).toBe('Choose a file first.');
    const file = new File(['gif'], 'party.gif', { type: 'image/gif' });
    fireEvent.change(screen.getByTestId('emoji-file-input'), { target: { files: [file] } });
    fireEvent.click(within(form).getByRole('button', { name: 'Create emoji' }));
    await waitFor(() =>
      expect(emojiOperations.create).toHaveBeenCalledWith('s1', { name: 'party', isAnimated: true, file }),
    );
    await waitFor(() => expect(emojiOperations.load).toHaveBeenCalledTimes(2));
  });

  it('lists own emoji apart from external ones, which cannot be edited', async () => {
    vi.mocked(emojiOperations.load).mockResolvedValue({
      own: [{ id: 'e1', name: 'mine', imageUrl: '/e1.png', isAnimated: false, isExternal: false }],
      external: [
        {
          id: 'e2',
          name: 'theirs',
          imageUrl: '/e2.png',
          isAnimated: true,
          isExternal: true,
          sourceServerName: 'Other',
        },
      ],
    });
    openSettings({ permissions: ['ManageCustomEmoji'] });
    const own = await screen.findByTestId('emoji-row-e1');
    expect(within(own).getByRole('button', { name: 'Edit name' })).toBeTruthy();
    const external = within(screen.getByRole('region', { name: 'External emojis' })).getByTestId('emoji-row-e2');
    expect(within(external).queryByRole('button')).toBeNull();
  });
});
