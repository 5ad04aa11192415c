import { beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../api/client';
import { registerSnapshotTargets } from '../api/serverSnapshot';
import { fakeHttp, tokenExpiringIn, type Route } from '../../test/fakeHttp';
import { registerWorkspaceHooks, resetWorkspaceHooksForTesting, startWorkspace } from './workspaceStartup';

const ok =
  (data: unknown): Route =>
  () => ({ status: 200, data });
const fails: Route = () => ({ status: 500, data: {} });

const SERVER = { id: 's1', name: 'One', ownerId: 'u1', memberCount: 1, createdAt: '', currentUserPermissions: [] };
const CHANNELS = [
  { id: 'v1', serverId: 's1', name: 'voice', type: 'voice', position: 0 },
  { id: 'c2', serverId: 's1', name: 'second', type: 'text', position: 2 },
  { id: 'c1', serverId: 's1', name: 'first', type: 'text', position: 1 },
];

function snapshotRoutes(overrides: Record<string, Route> = {}): Record<string, Route> {
  return {
    'GET /servers/s1': ok(SERVER),
    'GET /servers/s1/channels/categories': ok([]),
    'GET /servers/s1/channels': ok(CHANNELS),
    'GET /servers/s1/members': ok([]),
    'GET /servers/s1/members/directory': ok({ members: [] }),
    'GET /servers/s1/read-states': ok([{ channelId: 'c1', unreadCount: 3 }]),
    'GET /servers/s1/roles': ok([]),
    'GET /servers/s1/commands': ok([]),
    'GET /servers/s1/voice-state': ok([]),
    ...overrides,
  };
}

function hooks() {
  const calls = {
    startHub: vi.fn(async () => undefined),
    resumeVoice: vi.fn(async () => false),
    storeServers: vi.fn(),
    applyNotificationSnapshot: vi.fn(),
    storeFriendsOverview: vi.fn(),
    storeConversations: vi.fn(),
    storeConversationVoiceParticipants: vi.fn(),
    selectServer: vi.fn(),
    selectChannel: vi.fn(),
  };
  registerWorkspaceHooks(calls);
  return calls;
}

const snapshotTargets = {
  applyServerSnapshot: vi.fn(),
  applyChannelReadStates: vi.fn(),
  applyVoiceParticipants: vi.fn(),
};

beforeEach(() => {
  resetWorkspaceHooksForTesting();
  Object.values(snapshotTargets).forEach((mock) => mock.mockClear());
  registerSnapshotTargets(snapshotTargets);
  localStorage.setItem('accessToken', tokenExpiringIn(3600));
});

describe('workspace start-up', () => {
  it('loads, starts the hub, then opens the first server at its first text channel', async () => {
    api.defaults.adapter = fakeHttp({
      'GET /servers': ok([SERVER]),
      'GET /notifications': ok([{ id: 'n1', type: 'user_tagged' }]),
      'GET /notifications/unread-count': ok({ unreadCount: 1 }),
      'GET /notifications/channel-tag-counts': ok({ c1: 1 }),
      'GET /friends': fails,
      'GET /conversations': ok([{ id: 'd1' }, { id: 'd2' }]),
      'GET /conversations/d1/voice/participants': ok([{ userId: 'u2', displayName: 'B' }]),
      'GET /conversations/d2/voice/participants': fails,
      ...snapshotRoutes(),
    }).adapter;
    const calls = hooks();
    await startWorkspace();
    expect(calls.applyNotificationSnapshot).toHaveBeenCalledWith(
      expect.objectContaining({ unreadCount: 1, channelTagCounts: { c1: 1 } }),
    );
    expect(calls.storeFriendsOverview).toHaveBeenCalledWith(expect.objectContaining({ friends: [] }));
    expect(calls.storeConversationVoiceParticipants).toHaveBeenCalledTimes(1);
    expect(calls.storeServers).toHaveBeenCalledWith([SERVER]);
    expect(calls.startHub).toHaveBeenCalled();
    expect(calls.selectServer).toHaveBeenCalledWith(SERVER);
    expect(calls.selectChannel).toHaveBeenCalledWith(expect.objectContaining({ id: 'c1' }));
    expect(snapshotTargets.applyChannelReadStates).toHaveBeenCalledWith('s1', [
      { channelId: 'c2', unreadCount: 0 },
      { channelId: 'c1', unreadCount: 3 },
    ]);
    expect(snapshotTargets.applyVoiceParticipants).toHaveBeenCalledWith('s1', { v1: [] });
  });

  it('stops early when the server list fails: no notifications applied, no hub, no server', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    api.defaults.adapter = fakeHttp({ 'GET /servers': fails }).adapter;
    const calls = hooks();
    await expect(startWorkspace()).resolves.toBeUndefined();
    expect(calls.applyNotificationSnapshot).not.toHaveBeenCalled();
    expect(calls.startHub).not.toHaveBeenCalled();
    expect(calls.selectServer).not.toHaveBeenCalled();
  });

  it('does not open a server when a voice session was resumed', async () => {
    api.defaults.adapter = fakeHttp({ 'GET /servers': ok([SERVER]) }).adapter;
    const calls = hooks();
    calls.resumeVoice.mockResolvedValue(true);
    await startWorkspace();
    expect(calls.selectServer).not.toHaveBeenCalled();
  });

  it('applies nothing of a server snapshot when one read fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    api.defaults.adapter = fakeHttp({
      'GET /servers': ok([SERVER]),
      ...snapshotRoutes({ 'GET /servers/s1/roles': fails }),
    }).adapter;
    const calls = hooks();
    await startWorkspace();
    expect(snapshotTargets.applyServerSnapshot).not.toHaveBeenCalled();
    expect(snapshotTargets.applyChannelReadStates).not.toHaveBeenCalled();
    expect(calls.selectChannel).not.toHaveBeenCalled();
  });
});
