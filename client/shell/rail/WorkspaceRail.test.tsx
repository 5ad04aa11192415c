import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../account/session';
import type { User } from '../../account/records';
import { useReadStateStore } from '../../chat/messages/readStateStore';
import { useServerDialogsStore } from '../../chat/servers/views/settings/serverDialogsStore';
import { useServerStore } from '../../chat/servers/serverStore';
import { channel, server } from '../../chat/testing/communityFactory';
import { navigation } from '../../chat/navigation/appNavigation';
import { useWorkspaceStore } from '../../foundation/app/workspaceStore';
import { useAddServerDialogStore } from './addServer/addServerDialogStore';
import { badgeText, homeBadgeCount } from './homeBadge';
import { serverInitials } from '../../chat/servers/serverInitials';
import { WorkspaceRail } from './WorkspaceRail';

vi.mock('../../chat/navigation/appNavigation', () => ({
  navigation: { openServer: vi.fn(async () => undefined), openHome: vi.fn() },
}));

const ME = 'me';

beforeEach(() => {
  vi.mocked(navigation.openServer).mockClear();
  vi.mocked(navigation.openHome).mockClear();
  useServerStore.getState().reset();
  useWorkspaceStore.getState().reset();
  useReadStateStore.getState().reset();
  useServerDialogsStore.getState().close();
  useAddServerDialogStore.getState().close();
  useAuthStore.setState({ user: { id: ME, username: 'me', displayName: 'Me' } as User, isAuthenticated: true });
  useServerStore.getState().setServers([
    server('own', { name: 'Deep Circuit', ownerId: ME }),
    server('mod', { name: 'moderated place', currentUserPermissions: ['ManageRoles'] }),
    server('plain', { name: 'Plain', iconUrl: 'https://cdn.example/plain.png' }),
  ]);
  useServerStore.setState({ activeServerId: 'mod' });
});

describe('server initials', () => {
  it.each([
    ['Deep Circuit', 'en', 'DC'],
    ['  deep   circuit  hub ', 'en', 'DC'],
    ['solo', 'en', 'S'],
    ['istanbul ekibi', 'tr', 'İE'],
    ['istanbul ekibi', 'en', 'IE'],
    ['🎮 gamers', 'en', '🎮G'],
    ['   ', 'en', ''],
  ])('%j in %s reads %j', (name, locale, initials) => {
    expect(serverInitials(name, locale)).toBe(initials);
  });
});

describe('home badge', () => {
  const CHANNELS = { own: [{ id: 'c1' }, { id: 'c2' }], mod: [{ id: 'c3' }] };

  it.each([
    [0, {}, null],
    [3, { c1: 2, c2: 0 }, '5'],
    [0, { c1: 99 }, '99'],
    [1, { c1: 99 }, '99+'],
    [-4, { c1: Number.NaN, c2: -1, c3: 2 }, '2'],
    [0, { c1: 1, gone: 7 }, '1'],
  ])('notifications %d and channel counts %j read %j', (notifications, counts, text) => {
    expect(badgeText(homeBadgeCount(notifications, counts, CHANNELS))).toBe(text);
  });

  it('follows the read-state store and forgets a left server', () => {
    useServerStore.getState().setChannels('own', [channel('c1', { serverId: 'own' })]);
    useServerStore.getState().setChannels('mod', [channel('c3', { serverId: 'mod' })]);
    render(<WorkspaceRail unreadNotifications={40} />);
    expect(screen.queryByTestId('rail-home-badge')?.textContent).toBe('40');
    act(() => useReadStateStore.getState().setServerSnapshots(['c1', 'c3'], [{ channelId: 'c1', unreadCount: 58 }, { channelId: 'c3', unreadCount: 2 }]));
    expect(screen.getByTestId('rail-home-badge').textContent).toBe('99+');
    act(() => useServerStore.getState().removeServer('own'));
    expect(screen.getByTestId('rail-home-badge').textContent).toBe('42');
  });
});

describe('workspace rail', () => {
  it('lists home, each server by name with icon or initials, and the add button', () => {
    render(<WorkspaceRail unreadNotifications={0} />);
    const rail = screen.getByRole('navigation', { name: 'Choose server' });
    const names = within(rail).getAllByRole('button').map((button) => button.getAttribute('aria-label'));
    // A server drawn by its initials has them in its name too, so it can be called by what it shows.
    expect(names).toEqual(['Murmika home space', 'Deep Circuit, DC', 'moderated place, MP', 'Plain', 'Add server']);
    expect(screen.getByTestId('rail-server-own').textContent).toBe('DC');
    expect(screen.getByTestId('rail-server-plain').querySelector('img')?.getAttribute('src')).toBe('https://cdn.example/plain.png');
  });

  it('marks the active server in the server workspace and home in the friends workspace', () => {
    render(<WorkspaceRail unreadNotifications={0} />);
    const current = () => screen.getAllByRole('button').filter((button) => button.getAttribute('aria-current') === 'true');
    expect(current().map((button) => button.dataset.testid)).toEqual(['rail-server-mod']);
    act(() => useWorkspaceStore.getState().setActiveWorkspace('friends'));
    expect(current().map((button) => button.dataset.testid)).toEqual(['rail-home']);
  });

  it('opens a server, home and the add-server dialog', () => {
    render(<WorkspaceRail unreadNotifications={0} />);
    fireEvent.click(screen.getByTestId('rail-server-plain'));
    expect(navigation.openServer).toHaveBeenCalledWith('plain');
    fireEvent.click(screen.getByTestId('rail-home'));
    expect(navigation.openHome).toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('rail-add'));
    expect(useAddServerDialogStore.getState()).toMatchObject({ open: true, tab: 'create' });
  });

  it('moves between its buttons with the arrow keys, Home and End, wrapping at the ends', () => {
    render(<WorkspaceRail unreadNotifications={0} />);
    const rail = screen.getByRole('navigation');
    const focused = () => (document.activeElement as HTMLElement).dataset.testid;
    screen.getByTestId('rail-home').focus();
    for (const [key, expected] of [
      ['ArrowRight', 'rail-server-own'],
      ['ArrowDown', 'rail-server-mod'],
      ['ArrowLeft', 'rail-server-own'],
      ['End', 'rail-add'],
      ['ArrowRight', 'rail-home'],
      ['ArrowUp', 'rail-add'],
      ['Home', 'rail-home'],
    ]) {
      fireEvent.keyDown(rail, { key });
      expect(focused(), key).toBe(expected);
    }
  });

  it('is one tab stop: the marked server first, then the last focused button', () => {
    render(<WorkspaceRail unreadNotifications={0} />);
    const tabStops = () =>
      screen
        .getAllByRole('button')
        .filter((button) => button.tabIndex === 0)
        .map((button) => button.dataset.testid);
    expect(tabStops()).toEqual(['rail-server-mod']);
    act(() => screen.getByTestId('rail-add').focus());
    expect(tabStops()).toEqual(['rail-add']);
    // A focused server that goes away hands the tab stop back to the marked one.
    act(() => screen.getByTestId('rail-server-plain').focus());
    act(() => useServerStore.getState().removeServer('plain'));
    expect(tabStops()).toEqual(['rail-server-mod']);
  });

  it.each([
    { server: 'own', items: ['Server settings', 'Delete server'] },
    { server: 'mod', items: ['Server settings', 'Leave server'] },
    { server: 'plain', items: ['Leave server'] },
  ])('the context menu of $server offers $items', ({ server: serverId, items }) => {
    render(<WorkspaceRail unreadNotifications={0} />);
    fireEvent.contextMenu(screen.getByTestId(`rail-server-${serverId}`), { clientX: 40, clientY: 700 });
    expect(screen.getAllByRole('menuitem').map((item) => item.textContent)).toEqual(items);
  });

  it.each([
    { item: 'Delete server', server: 'own', dialog: { kind: 'delete', serverId: 'own', origin: 'rail' }, opens: false },
    { item: 'Leave server', server: 'plain', dialog: { kind: 'leave', serverId: 'plain', origin: 'rail' }, opens: false },
    { item: 'Server settings', server: 'own', dialog: { kind: 'settings', serverId: 'own' }, opens: true },
  ])('$item opens its dialog and closes the menu', ({ item, server: serverId, dialog, opens }) => {
    render(<WorkspaceRail unreadNotifications={0} />);
    fireEvent.contextMenu(screen.getByTestId(`rail-server-${serverId}`), { clientX: 40, clientY: 700 });
    fireEvent.click(screen.getByRole('menuitem', { name: item }));
    expect(useServerDialogsStore.getState().open).toMatchObject(dialog);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(vi.mocked(navigation.openServer).mock.calls.length > 0).toBe(opens);
  });

  it('opens the menu from the keyboard too', () => {
    render(<WorkspaceRail unreadNotifications={0} />);
    fireEvent.keyDown(screen.getByTestId('rail-server-own'), { key: 'F10', shiftKey: true });
    expect(screen.getByRole('menu', { name: 'Deep Circuit' })).toBeTruthy();
  });
});

describe('rail menu focus', () => {
  it('gives focus back to the server when the menu closes with Escape', () => {
    render(<WorkspaceRail unreadNotifications={0} />);
    const button = screen.getByTestId('rail-server-own');
    fireEvent.keyDown(button, { key: 'ContextMenu' });
    expect(document.activeElement?.getAttribute('role')).toBe('menuitem');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);
  });
});

describe('server icon', () => {
  it('falls back to initials when the icon fails and tries a new icon again', () => {
    render(<WorkspaceRail unreadNotifications={0} />);
    const button = screen.getByTestId('rail-server-plain');
    fireEvent.error(button.querySelector('img') as HTMLImageElement);
    expect(button.querySelector('img')).toBeNull();
    expect(button.textContent).toBe('P');
    act(() => useServerStore.getState().updateServer(server('plain', { name: 'Plain', iconUrl: 'https://cdn.example/new.png' })));
    expect(button.querySelector('img')?.getAttribute('src')).toBe('https://cdn.example/new.png');
  });
});
