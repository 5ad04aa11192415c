import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../../../account/records';
import { useAuthStore } from '../../../../account/session';
import { setLocalePreference } from '../../../../foundation/i18n';
import { useToastStore } from '../../../../ui/toasts/toastStore';
import { member, role, server } from '../../../testing/communityFactory';
import { useServerStore } from '../../serverStore';
import { RolesTab } from './RolesTab';
import { roleOperations } from './sessionRoleOperations';
import { slotAt } from './useRoleDrag';

vi.mock('./sessionRoleOperations', () => ({
  roleOperations: { createRole: vi.fn(), saveRole: vi.fn(), deleteRole: vi.fn(), reorderRoles: vi.fn() },
}));

const ROW_HEIGHT = 40;
const ROLES = [
  role('base', 0, { isSystemDefault: true, name: 'everyone' }),
  role('a', 3, { name: 'A' }),
  role('b', 2, { name: 'B' }),
  role('c', 1, { name: 'C' }),
];

/** Rows stacked 40 px apart from the top: A at 0, B at 40, C at 80 (middles 20, 60, 100). */
function layOutRows() {
  for (const [index, id] of ['a', 'b', 'c'].entries()) {
    const item = screen.getByTestId(`role-row-${id}`).closest('li') as HTMLElement;
    item.getBoundingClientRect = () => ({
      top: index * ROW_HEIGHT,
      height: ROW_HEIGHT,
      bottom: (index + 1) * ROW_HEIGHT,
      left: 0,
      right: 200,
      width: 200,
      x: 0,
      y: index * ROW_HEIGHT,
      toJSON: () => null,
    });
  }
}

function setUp(options: { owner?: boolean; myRoles?: string[] } = {}) {
  useServerStore.getState().reset();
  useServerStore
    .getState()
    .setServers([server('s1', { ownerId: options.owner ? 'me' : 'other', currentUserPermissions: ['ManageRoles'] })]);
  useServerStore.getState().setRoles('s1', ROLES);
  useServerStore.getState().setMembers('s1', [member('me', { roleIds: options.myRoles ?? [] })]);
  render(<RolesTab serverId="s1" />);
  layOutRows();
}

function drag(id: string, fromY: number, path: number[]) {
  fireEvent.pointerDown(screen.getByTestId(`role-row-${id}`), { button: 0, clientY: fromY });
  for (const y of path) fireEvent.pointerMove(window, { clientY: y });
  fireEvent.pointerUp(window, { clientY: path.at(-1) ?? fromY });
  fireEvent.click(screen.getByTestId(`role-row-${id}`));
}

const toasts = () => useToastStore.getState().toasts.map((toast) => toast.message);
const names = () => screen.getAllByTestId(/^role-row-/).map((row) => row.textContent);

beforeEach(() => {
  vi.clearAllMocks();
  setLocalePreference('en');
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ user: { id: 'me', username: 'me', displayName: 'Me' } as User, isAuthenticated: true });
});

describe('dragging roles', () => {
  it.each([
    [0, 0],
    [19, 0],
    [21, 1],
    [61, 2],
    [500, 3],
  ])('a pointer at %d px is over slot %d', (y, slot) => {
    expect(slotAt(y, [20, 60, 100])).toBe(slot);
  });

  it.each([
    ['C to the top', 'c', 90, [80, 5], ['c', 'a', 'b']],
    ['A below C', 'a', 10, [30, 110], ['b', 'c', 'a']],
    ['B to the bottom', 'b', 50, [70, 120], ['a', 'c', 'b']],
    ['C between A and B', 'c', 90, [70, 35], ['a', 'c', 'b']],
  ])('drops %s and sends the new order', async (_name, id, from, path, order) => {
    vi.mocked(roleOperations.reorderRoles).mockResolvedValue();
    setUp({ owner: true });
    drag(id, from, path);
    await waitFor(() => expect(roleOperations.reorderRoles).toHaveBeenCalledWith('s1', order));
    await waitFor(() => expect(toasts()).toEqual(['Role order updated']));
    // The click that ends a drag does not open the role.
    expect(screen.queryByRole('form')).toBeNull();
  });

  it('a drop right below its own place changes nothing and sends nothing', () => {
    setUp({ owner: true });
    drag('b', 50, [58, 90]);
    expect(roleOperations.reorderRoles).not.toHaveBeenCalled();
  });

  it('a press that moves less than 6 px is a click that opens the role', () => {
    setUp({ owner: true });
    drag('c', 90, [86]);
    expect(roleOperations.reorderRoles).not.toHaveBeenCalled();
    expect(screen.getByRole('form', { name: 'C' })).toBeTruthy();
  });

  it('nobody lifts a role above their own rank', () => {
    // Holding B: only C is editable, and slots above C are not offered.
    setUp({ myRoles: ['b'] });
    drag('c', 90, [80, 5]);
    drag('a', 10, [30, 110]);
    expect(roleOperations.reorderRoles).not.toHaveBeenCalled();
  });

  it('a refused order is reported, and the list shows what the store holds', async () => {
    vi.mocked(roleOperations.reorderRoles).mockRejectedValue(new Error('403'));
    setUp({ owner: true });
    drag('c', 90, [80, 5]);
    await waitFor(() => expect(toasts()).toEqual(['The role order could not be updated.']));
    expect(names()).toEqual(['A', 'B', 'C', 'everyoneSystem']);
  });

  it.each([
    ['Alt+ArrowUp lifts C above B', 'c', 'ArrowUp', { owner: true }, ['a', 'c', 'b']],
    ['Alt+ArrowDown lowers A below B', 'a', 'ArrowDown', { owner: true }, ['b', 'a', 'c']],
    ['the bottom role cannot go lower', 'c', 'ArrowDown', { owner: true }, null],
    ['a role cannot be lifted above my rank', 'c', 'ArrowUp', { myRoles: ['b'] }, null],
  ])('%s', async (_name, id, key, who, order) => {
    vi.mocked(roleOperations.reorderRoles).mockResolvedValue();
    setUp(who);
    fireEvent.keyDown(screen.getByTestId(`role-row-${id}`), { key, altKey: true });
    if (order) await waitFor(() => expect(roleOperations.reorderRoles).toHaveBeenCalledWith('s1', order));
    else expect(roleOperations.reorderRoles).not.toHaveBeenCalled();
  });

  it('losing the window focus cancels a drag', () => {
    setUp({ owner: true });
    fireEvent.pointerDown(screen.getByTestId('role-row-c'), { button: 0, clientY: 90 });
    fireEvent.pointerMove(window, { clientY: 5 });
    act(() => void window.dispatchEvent(new Event('blur')));
    fireEvent.pointerUp(window, { clientY: 5 });
    expect(roleOperations.reorderRoles).not.toHaveBeenCalled();
  });
});
