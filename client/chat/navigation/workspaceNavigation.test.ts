import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createReadStateStore } from '../messages/readStateStore';
import { createServerStore } from '../servers/serverStore';
import { channel, server } from '../testing/communityFactory';
import { createNavigation, type Navigation, type NavigationDeps } from './workspaceNavigation';
import { createWorkspaceStore } from '../../foundation/app/workspaceStore';

let workspace: ReturnType<typeof createWorkspaceStore>;
let servers: ReturnType<typeof createServerStore>;
let readState: ReturnType<typeof createReadStateStore>;
let navigation: Navigation;
let loadServerSnapshot: ReturnType<typeof vi.fn<NavigationDeps['loadServerSnapshot']>>;
let joinServerGroup: ReturnType<typeof vi.fn<NavigationDeps['joinServerGroup']>>;

const structure = (serverId: string, ids: string[]) => ({
  server: server(serverId),
  categories: [],
  channels: ids.map((id, position) =>
    channel(id, { serverId, position, type: id.startsWith('v') ? ('voice' as const) : ('text' as const) }),
  ),
  members: [],
  directoryPage: { members: [] },
  roles: [],
  commands: [],
});

beforeEach(() => {
  workspace = createWorkspaceStore();
  servers = createServerStore();
  readState = createReadStateStore();
  servers.getState().setServers([server('s1'), server('s2')]);
  loadServerSnapshot = vi.fn<NavigationDeps['loadServerSnapshot']>(async (serverId) => {
    const loaded = structure(serverId, serverId === 's1' ? ['v1', 't1', 't2'] : ['x1']);
    servers.getState().applyStructure(loaded);
    return loaded.channels;
  });
  joinServerGroup = vi.fn<NavigationDeps['joinServerGroup']>();
  navigation = createNavigation({ workspace, servers, readState, loadServerSnapshot, joinServerGroup });
});

describe('workspace store', () => {
  it('selecting a conversation clears the draft contact and the other way round', () => {
    const contact = { userId: 'u1', username: 'u1', displayName: 'U' };
    workspace.getState().setSelectedDirectContact(contact);
    workspace.getState().setSelectedConversationId('d1');
    expect(workspace.getState()).toMatchObject({ selectedConversationId: 'd1', selectedDirectContact: null });
    workspace.getState().setSelectedDirectContact(contact);
    expect(workspace.getState()).toMatchObject({ selectedConversationId: null, selectedDirectContact: contact });
    workspace.getState().reset();
    expect(workspace.getState()).toMatchObject({ activeWorkspace: 'server', selectedDirectContact: null });
  });

  it('setting the current mode again wakes nobody', () => {
    const before = workspace.getState();
    before.setActiveWorkspace('server');
    expect(workspace.getState()).toBe(before);
  });
});

describe('navigation', () => {
  it('opening a server switches to it, joins its group, loads it and selects its first text channel', async () => {
    workspace.getState().setActiveWorkspace('friends');
    await navigation.openServer('s1');
    expect(workspace.getState().activeWorkspace).toBe('server');
    expect(joinServerGroup).toHaveBeenCalledWith('s1');
    expect(servers.getState()).toMatchObject({
      activeServerId: 's1',
      activeChannelId: 't1',
      activeTextChannelId: 't1',
    });
  });

  it('returning to the open server keeps the selected channel', async () => {
    await navigation.openServer('s1');
    navigation.selectChannel({ id: 't2', type: 'text' });
    await navigation.openServer('s1');
    expect(servers.getState().activeTextChannelId).toBe('t2');
  });

  it('selecting a voice channel keeps the text channel for later', async () => {
    const joinVoiceChannel = vi.fn();
    navigation.register({ joinVoiceChannel });
    await navigation.openServer('s1');
    navigation.selectChannel({ id: 'v1', type: 'voice' });
    expect(servers.getState()).toMatchObject({ activeChannelId: 'v1', activeTextChannelId: 't1' });
    expect(joinVoiceChannel).toHaveBeenCalledWith('v1');
  });

  it('selecting a text channel clears its count and marks its notifications read', async () => {
    const markChannelNotificationsRead = vi.fn();
    navigation.register({ markChannelNotificationsRead });
    readState.getState().incrementFromMessage('t2', 'm', 't');
    navigation.selectChannel({ id: 't2', type: 'text' });
    expect(readState.getState().counts.t2).toBe(0);
    expect(markChannelNotificationsRead).toHaveBeenCalledWith('t2');
    expect(servers.getState()).toMatchObject({ activeChannelId: 't2', activeTextChannelId: 't2' });
  });

  it('a slow load of a server left meanwhile does not move the selection of the one on screen', async () => {
    let finishFirst!: () => void;
    loadServerSnapshot.mockImplementationOnce(
      (serverId: string) =>
        new Promise((resolve) => {
          finishFirst = () => {
            servers.getState().applyStructure(structure(serverId, ['t1']));
            resolve([]);
          };
        }),
    );
    const first = navigation.openServer('s1');
    await navigation.openServer('s2');
    finishFirst();
    await first;
    expect(servers.getState()).toMatchObject({ activeServerId: 's2', activeTextChannelId: 'x1' });
  });

  it('opening home twice keeps the selected conversation', () => {
    const newest = vi.fn().mockReturnValueOnce('d1').mockReturnValue('d2');
    navigation.register({ mostRecentConversationId: newest });
    navigation.openHome();
    navigation.openHome();
    expect(workspace.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: 'd1' });
    expect(newest).toHaveBeenCalledTimes(1);
  });
});
