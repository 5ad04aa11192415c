import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand';
import { role } from '../../../testing/communityFactory';
import { roleEditorList } from '../../roleOrder';
import { createServerStore, type ServerStore } from '../../serverStore';
import { createRoleOperations, withOrder, type RoleApi } from './roleOperations';

let store: StoreApi<ServerStore>;
let api: RoleApi;
let reloads: string[];

const ROLES = [role('base', 0, { isSystemDefault: true }), role('a', 3), role('b', 2), role('c', 1)];
const order = () => roleEditorList(store.getState().roles.s1).ordered.map((entry) => entry.id);

beforeEach(() => {
  store = createServerStore();
  store.getState().setRoles('s1', ROLES);
  reloads = [];
  api = {
    createRole: vi.fn(async () => role('new', 1)),
    updateRole: vi.fn(async (_s: string, id: string, update) => ({ ...role(id, 2), ...update })),
    deleteRole: vi.fn(async () => undefined),
    reorderRoles: vi.fn(async () => undefined),
  };
});

const operations = () =>
  createRoleOperations({ servers: store, api, reloadStructure: async (id) => void reloads.push(id) });

describe('role operations', () => {
  it('numbers a new order from the top down and leaves the base role alone', () => {
    expect(withOrder(ROLES, ['c', 'a', 'b']).map((entry) => [entry.id, entry.position])).toEqual([
      ['base', 0],
      ['a', 2],
      ['b', 1],
      ['c', 3],
    ]);
  });

  it('shows a new order at once and keeps it when the service agrees', async () => {
    let seen: string[] = [];
    vi.mocked(api.reorderRoles).mockImplementation(async () => {
      seen = order();
    });
    await operations().reorderRoles('s1', ['b', 'a', 'c']);
    expect(seen).toEqual(['b', 'a', 'c']);
    expect(order()).toEqual(['b', 'a', 'c']);
    expect(reloads).toEqual(['s1']);
  });

  it('puts the old order back when the service refuses and reloads', async () => {
    vi.mocked(api.reorderRoles).mockRejectedValue(new Error('403'));
    await expect(operations().reorderRoles('s1', ['c', 'b', 'a'])).rejects.toThrow('403');
    expect(order()).toEqual(['a', 'b', 'c']);
    expect(reloads).toEqual(['s1']);
  });

  it('keeps a reload that landed during a refused reorder', async () => {
    const fresh = [role('base', 0, { isSystemDefault: true }), role('z', 1)];
    vi.mocked(api.reorderRoles).mockImplementation(async () => {
      store.getState().setRoles('s1', fresh);
      throw new Error('409');
    });
    await expect(operations().reorderRoles('s1', ['c', 'b', 'a'])).rejects.toThrow();
    expect(store.getState().roles.s1).toBe(fresh);
  });

  it('replaces a saved role in the store before reloading', async () => {
    const update = {
      name: 'Crew',
      colorHex: '#2ECC71',
      permissions: ['Speak'],
      displaySeparately: true,
      mentionable: false,
    };
    await operations().saveRole('s1', 'b', update);
    expect(store.getState().roles.s1.find((entry) => entry.id === 'b')).toMatchObject(update);
    expect(reloads).toEqual(['s1']);
  });

  it('a refused save changes nothing', async () => {
    vi.mocked(api.updateRole).mockRejectedValue(new Error('403'));
    await expect(
      operations().saveRole('s1', 'b', {
        name: 'x',
        colorHex: '',
        permissions: [],
        displaySeparately: false,
        mentionable: false,
      }),
    ).rejects.toThrow();
    expect(store.getState().roles.s1).toEqual(ROLES);
    expect(reloads).toEqual([]);
  });
});
