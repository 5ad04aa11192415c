import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand';
import { category, channel } from '../testing/communityFactory';
import { channelDraftValid, createChannelEditing, type ChannelEditingDeps } from './channelEditing';
import { buildChannelTree } from './channelLayout';
import { createOverrideEditing } from './permissionOverrideEditing';
import { createServerStore, type ServerStore } from './serverStore';

let store: StoreApi<ServerStore>;
let deps: ChannelEditingDeps & { api: { [K in keyof ChannelEditingDeps['api']]: ReturnType<typeof vi.fn> } };

beforeEach(() => {
  store = createServerStore();
  store
    .getState()
    .setLayout(
      's1',
      [category('k', 0)],
      [channel('a1', { categoryId: 'k', position: 0 }), channel('t1', { position: 1 })],
    );
  deps = {
    servers: store,
    api: {
      createChannel: vi.fn(async (_serverId, draft) => channel('new', { ...draft, position: 0 })),
      updateChannel: vi.fn().mockResolvedValue(undefined),
      deleteChannel: vi.fn().mockResolvedValue(undefined),
      createCategory: vi.fn(async (_serverId, name: string) => ({ ...category('newCat', 0), name })),
      updateCategory: vi.fn().mockResolvedValue(undefined),
      deleteCategory: vi.fn().mockResolvedValue(undefined),
      reorderChannelLayout: vi.fn().mockResolvedValue(undefined),
    },
    reloadStructure: vi.fn().mockResolvedValue(undefined),
    notifyError: vi.fn(),
  };
});

function shape() {
  const state = store.getState();
  const tree = buildChannelTree(state.categories.s1, state.channels.s1);
  return tree.topLevel.map((entry) =>
    entry.kind === 'channel' ? entry.id : `${entry.id}(${tree.byCategory[entry.id].map((c) => c.id).join(' ')})`,
  );
}

describe('channel editing', () => {
  it('creates a channel with a trimmed draft, places it at the end of its category and reloads', async () => {
    const editing = createChannelEditing(deps);
    await editing.createChannel(
      's1',
      { name: '  plans ', type: 'voice', topic: '   ' },
      { kind: 'category', categoryId: 'k', index: 1 },
    );
    expect(deps.api.createChannel).toHaveBeenCalledWith('s1', {
      name: 'plans',
      topic: null,
      type: 'voice',
      categoryId: 'k',
    });
    expect(shape()).toEqual(['k(a1 new)', 't1']);
    expect(deps.api.reorderChannelLayout).toHaveBeenCalledTimes(1);
    expect(deps.reloadStructure).toHaveBeenCalledWith('s1');
  });

  it('creates a category at the chosen top-level place', async () => {
    await createChannelEditing(deps).createCategory('s1', ' Ideas ', 1);
    expect(deps.api.createCategory).toHaveBeenCalledWith('s1', 'Ideas');
    expect(shape()).toEqual(['k(a1)', 'newCat()', 't1']);
  });

  it('passes a refusal on to the dialog and leaves the layout alone', async () => {
    deps.api.createChannel.mockRejectedValue(new Error('403'));
    const before = store.getState().channels.s1;
    await expect(
      createChannelEditing(deps).createChannel('s1', { name: 'x', type: 'text', topic: '' }, { kind: 'top', index: 0 }),
    ).rejects.toThrow('403');
    expect(store.getState().channels.s1).toBe(before);
    expect(deps.api.reorderChannelLayout).not.toHaveBeenCalled();
  });

  it('moves the selection off a deleted channel once the structure is reloaded', async () => {
    store.setState({ activeServerId: 's1', activeChannelId: 't1', activeTextChannelId: 't1' });
    deps.reloadStructure = vi.fn(async () =>
      store.getState().setChannels('s1', [channel('a1', { categoryId: 'k', position: 0 })]),
    );
    await createChannelEditing(deps).deleteItem('s1', { kind: 'channel', id: 't1' });
    expect(store.getState()).toMatchObject({ activeChannelId: 'a1', activeTextChannelId: 'a1' });
  });

  it('deletes the right kind of item', async () => {
    const editing = createChannelEditing(deps);
    await editing.deleteItem('s1', { kind: 'category', id: 'k' });
    await editing.deleteItem('s1', { kind: 'channel', id: 't1' });
    expect(deps.api.deleteCategory).toHaveBeenCalledWith('s1', 'k');
    expect(deps.api.deleteChannel).toHaveBeenCalledWith('s1', 't1');
    expect(deps.reloadStructure).toHaveBeenCalledTimes(2);
  });

  it.each([
    [{ name: 'a', topic: '' }, true],
    [{ name: '   ', topic: '' }, false],
    [{ name: 'a', topic: `  ${'x'.repeat(120)}  ` }, true],
    [{ name: 'a', topic: 'x'.repeat(121) }, false],
  ])('draft %o is valid: %s', (draft, expected) => {
    expect(channelDraftValid(draft)).toBe(expected);
  });
});

describe('permission rule editing', () => {
  it('loads and saves channel and category rules through their own routes, then reloads', async () => {
    const api = {
      getChannelPermissions: vi.fn().mockResolvedValue([{ targetType: 'Everyone' }]),
      getCategoryPermissions: vi.fn().mockResolvedValue(null),
      replaceChannelPermissions: vi.fn().mockResolvedValue(undefined),
      replaceCategoryPermissions: vi.fn().mockResolvedValue(undefined),
    };
    const reloadStructure = vi.fn().mockResolvedValue(undefined);
    const settleSelection = vi.fn();
    const editing = createOverrideEditing({ api, reloadStructure, settleSelection });
    expect(await editing.load('s1', { kind: 'channel', id: 'c' })).toHaveLength(1);
    // Anything but a list reads as no rules.
    expect(await editing.load('s1', { kind: 'category', id: 'k' })).toEqual([]);
    await editing.save('s1', { kind: 'category', id: 'k' }, []);
    expect(api.replaceCategoryPermissions).toHaveBeenCalledWith('s1', 'k', []);
    expect(api.replaceChannelPermissions).not.toHaveBeenCalled();
    expect(reloadStructure).toHaveBeenCalledWith('s1');
    expect(settleSelection).toHaveBeenCalledWith('s1');
  });
});
