import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand';
import { category, channel, member, server } from '../testing/communityFactory';
import { createReadStateStore } from '../messages/readStateStore';
import { moveInLayout, placeNewCategory, placeNewChannel, type LayoutChangeDeps } from './layoutChanges';
import { chatSnapshotTargets, reconcileActiveChannels, reconcileSelection } from './serverStructure';
import { createServerStore, type ServerStore } from './serverStore';

let store: StoreApi<ServerStore>;

function structure(
  serverId = 's1',
  channels = [
    channel('voice', { type: 'voice', position: 0 }),
    channel('c2', { position: 2 }),
    channel('c1', { position: 1 }),
  ],
) {
  return {
    server: server(serverId),
    categories: [],
    channels: channels.map((c) => ({ ...c, serverId })),
    members: [member('u1')],
    directoryPage: { members: [member('u1')], nextCursor: 'next' },
    roles: [],
    commands: [],
  };
}

beforeEach(() => {
  store = createServerStore();
  store.getState().setServers([server('s1'), server('s2')]);
});

describe('server store', () => {
  it('activating a server selects its first text channel in panel order', () => {
    store.getState().applyStructure(structure());
    store.getState().setActiveServer('s1');
    expect(store.getState()).toMatchObject({ activeServerId: 's1', activeChannelId: 'c1', activeTextChannelId: 'c1' });
  });

  it('removing the active server drops its maps and clears the selection', () => {
    store.getState().applyStructure(structure());
    store.getState().applyStructure(structure('s2'));
    store.getState().setActiveServer('s1');
    store.getState().removeServer('s1');
    const s = store.getState();
    expect(s.servers.map((x) => x.id)).toEqual(['s2']);
    expect(Object.keys(s.channels)).toEqual(['s2']);
    expect(Object.keys(s.memberDirectoryState)).toEqual(['s2']);
    expect(s).toMatchObject({ activeServerId: null, activeChannelId: null, activeTextChannelId: null });
  });

  it('fans member changes out to members and the directory', () => {
    store.getState().applyStructure(structure());
    store.getState().updateMemberStatus('u1', 'dnd');
    store.getState().updateMemberProfile('u1', { displayName: 'New', avatarUrl: null });
    expect(store.getState().members.s1[0]).toMatchObject({ status: 'dnd', displayName: 'New', username: 'u1' });
    expect(store.getState().memberDirectory.s1[0]).toMatchObject({ status: 'dnd', displayName: 'New' });
  });

  it.each<[string, (s: ServerStore) => void]>([
    ['a status change for an unknown user', (s) => s.updateMemberStatus('nobody', 'idle')],
    ['a mute that is already set', (s) => s.updateMemberMute('s1', 'u1', false)],
    ['selecting the selected channel', (s) => s.setActiveChannel(null)],
    ['updating a server not in the list', (s) => s.updateServer(server('s9'))],
  ])('%s does not wake subscribers', (_name, operation) => {
    store.getState().applyStructure(structure());
    const before = store.getState();
    operation(before);
    expect(store.getState()).toBe(before);
  });

  it('delivers snapshot read states to the read-state store for the listed text channels', () => {
    const readState = createReadStateStore();
    const targets = chatSnapshotTargets(store, readState);
    targets.applyChannelReadStates('s1', [
      { channelId: 'c1', unreadCount: 2, firstUnreadMessageId: 'm1' },
      { channelId: 'c2', unreadCount: 0 },
    ]);
    expect(readState.getState()).toMatchObject({ counts: { c1: 2, c2: 0 }, firstUnreadMessageId: { c1: 'm1' } });
  });
});

describe('reconciling the selection after a reload', () => {
  const channels = [channel('t1'), channel('t2'), channel('v1', { type: 'voice' })];
  it.each<
    [
      string,
      { activeChannelId: string | null; activeTextChannelId: string | null },
      { activeChannelId: string | null; activeTextChannelId: string | null },
    ]
  >([
    [
      'both still there',
      { activeChannelId: 'v1', activeTextChannelId: 't2' },
      { activeChannelId: 'v1', activeTextChannelId: 't2' },
    ],
    [
      'the text channel is gone',
      { activeChannelId: 'v1', activeTextChannelId: 'gone' },
      { activeChannelId: 'v1', activeTextChannelId: 't1' },
    ],
    [
      'the voice channel is gone',
      { activeChannelId: 'gone', activeTextChannelId: 't2' },
      { activeChannelId: 't1', activeTextChannelId: 't2' },
    ],
    [
      'nothing selected',
      { activeChannelId: null, activeTextChannelId: null },
      { activeChannelId: 't1', activeTextChannelId: 't1' },
    ],
  ])('%s', (_name, selection, expected) => {
    expect(reconcileSelection(selection, channels, 't1')).toEqual(expected);
  });

  it('leaves the selection alone when the reloaded server is not on screen', () => {
    store.getState().applyStructure(structure('s1'));
    store.getState().applyStructure(structure('s2', [channel('x1')]));
    store.getState().setActiveServer('s2');
    reconcileActiveChannels(store, 's1');
    expect(store.getState().activeTextChannelId).toBe('x1');
  });
});

describe('layout changes', () => {
  let deps: LayoutChangeDeps & { errors: string[] };
  beforeEach(() => {
    store
      .getState()
      .setLayout(
        's1',
        [category('k', 1)],
        [channel('t1', { position: 0 }), channel('a1', { categoryId: 'k', position: 0 })],
      );
    const errors: string[] = [];
    deps = {
      servers: store,
      reorderChannelLayout: vi.fn().mockResolvedValue(undefined),
      reloadStructure: vi.fn().mockResolvedValue(undefined),
      notifyError: (text) => errors.push(text),
      errors,
    };
  });

  it('shows the new order at once and sends the whole layout', async () => {
    const pending = moveInLayout('s1', { kind: 'channel', id: 't1' }, { kind: 'top', index: 2 }, deps);
    expect(store.getState().channels.s1.find((c) => c.id === 't1')?.position).toBe(1);
    expect(await pending).toBe('saved');
    expect(deps.reorderChannelLayout).toHaveBeenCalledWith('s1', {
      categories: [{ id: 'k', position: 0 }],
      channels: [
        { id: 't1', categoryId: null, position: 1 },
        { id: 'a1', categoryId: 'k', position: 0 },
      ],
    });
  });

  it('sends nothing when an item is dropped right next to its own place', async () => {
    const before = store.getState().channels.s1;
    expect(await moveInLayout('s1', { kind: 'channel', id: 't1' }, { kind: 'top', index: 1 }, deps)).toBe('unchanged');
    expect(store.getState().channels.s1).toBe(before);
    expect(deps.reorderChannelLayout).not.toHaveBeenCalled();
  });

  it('lands a new category at the chosen top-level place', async () => {
    const created = category('new', 0);
    expect(await placeNewCategory('s1', created, 0, deps)).toBe('saved');
    const request = vi.mocked(deps.reorderChannelLayout).mock.calls[0][1];
    expect(request.categories).toEqual([
      { id: 'k', position: 2 },
      { id: 'new', position: 0 },
    ]);
  });

  it('puts the old order back, tells the user and reloads when the service refuses', async () => {
    const before = store.getState().channels.s1;
    vi.mocked(deps.reorderChannelLayout).mockRejectedValue(new Error('403'));
    expect(await moveInLayout('s1', { kind: 'channel', id: 't1' }, { kind: 'top', index: 2 }, deps)).toBe('refused');
    expect(store.getState().channels.s1).toBe(before);
    expect(deps.errors).toHaveLength(1);
    expect(deps.reloadStructure).toHaveBeenCalledWith('s1');
  });

  it('lands a channel created in a category at the end of that category', async () => {
    const created = channel('new', { categoryId: 'k', position: 0 });
    expect(await placeNewChannel('s1', created, { kind: 'category', categoryId: 'k', index: 1 }, deps)).toBe('saved');
    const inK = store
      .getState()
      .channels.s1.filter((c) => c.categoryId === 'k')
      .sort((a, b) => a.position - b.position);
    expect(inK.map((c) => c.id)).toEqual(['a1', 'new']);
  });

  it('reloads when the place for a new channel no longer exists', async () => {
    expect(await placeNewChannel('s1', channel('new'), { kind: 'category', categoryId: 'gone', index: 0 }, deps)).toBe(
      'impossible',
    );
    expect(deps.reloadStructure).toHaveBeenCalledWith('s1');
    expect(deps.reorderChannelLayout).not.toHaveBeenCalled();
  });
});
