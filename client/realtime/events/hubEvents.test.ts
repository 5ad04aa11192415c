import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ClientNotification } from '../../account/records/notifications';
import { useVoiceStore } from '../../voice/voiceStore';
import { voiceParticipantFromRecord } from '../../voice/voiceParticipant';
import { useRealtimeStore } from '../realtimeStore';
import { voiceRosterTarget } from '../targets/voiceRosterTarget';
import { createIncomingTyping } from '../typing/incomingTyping';
import type { HubEventContext } from './hubEventContext';
import type { HubEventTargets, NotificationsTarget, ServerChannelRef } from './hubEventTargets';
import { HUB_EVENT_HANDLERS, registerHubEvents } from './registerHubEvents';
import { FakeHubConnection } from '../connection/fakeHubConnection';

const ME = 'me';

function message(overrides: Record<string, unknown> = {}) {
  return {
    id: 'm1',
    channelId: 'c1',
    authorId: 'other',
    authorUsername: 'other',
    authorDisplayName: 'Other',
    content: 'hi',
    createdAt: '2026-01-01T10:00:00.000Z',
    isDeleted: false,
    attachments: [],
    reactions: [],
    ...overrides,
  };
}

/** A notification store that follows the counting rules closely enough to check the intake. */
function notificationModel() {
  const records = new Map<string, ClientNotification>();
  const state = { unreadCount: 0, channelTagCounts: {} as Record<string, number> };
  const target: NotificationsTarget = {
    has: (id) => records.has(id),
    counts: () => ({ unreadCount: state.unreadCount, channelTagCounts: { ...state.channelTagCounts } }),
    upsertNotification: vi.fn((record: ClientNotification) => {
      const before = records.get(record.id);
      if (!record.isRead && (!before || before.isRead)) state.unreadCount += 1;
      if (record.isRead && before && !before.isRead) state.unreadCount = Math.max(0, state.unreadCount - 1);
      records.set(record.id, record);
    }),
    markNotificationAsRead: vi.fn((id: string) => {
      const record = records.get(id);
      if (!record || record.isRead) return;
      records.set(id, { ...record, isRead: true });
      state.unreadCount = Math.max(0, state.unreadCount - 1);
      if (record.channelId && state.channelTagCounts[record.channelId]) state.channelTagCounts[record.channelId] -= 1;
    }),
    markConversationNotificationsAsRead: vi.fn(),
    applyCountsSnapshot: vi.fn((unreadCount: number, channelTagCounts: Readonly<Record<string, number>>) => {
      state.unreadCount = unreadCount;
      state.channelTagCounts = { ...channelTagCounts };
    }),
    offerDesktopNotification: vi.fn(),
  };
  return { target, records, state };
}

function serversModel(channels: Record<string, ServerChannelRef[]>) {
  const selection = { server: 's1' as string | null, channel: 'c1' as string | null, text: 'c1' as string | null };
  return {
    selection,
    target: {
      activeServerId: () => selection.server,
      activeChannelId: () => selection.channel,
      activeTextChannelId: () => selection.text,
      channelsOf: (serverId: string) => channels[serverId] ?? [],
      selectChannel: vi.fn((id: string | null) => {
        selection.channel = id;
      }),
      selectTextChannel: vi.fn((id: string | null) => {
        selection.text = id;
      }),
      reloadServer: vi.fn(async () => undefined),
      updateMemberStatus: vi.fn(),
      updateMemberProfile: vi.fn(),
      updateMemberMute: vi.fn(),
      updateMemberTextMute: vi.fn(),
      updateMemberTimeout: vi.fn(),
      removeServer: vi.fn(),
    },
  };
}

function setup() {
  const notifications = notificationModel();
  const servers = serversModel({
    s1: [
      { id: 'c1', type: 'text' },
      { id: 'v1', type: 'voice' },
    ],
    s2: [{ id: 'c9', type: 'text' }],
  });
  const viewport = { channelId: null as string | null, atBottom: false };
  const held = new Set<string>();
  const targets = {
    auth: { currentUserId: () => ME, updateUser: vi.fn(), logout: vi.fn(async () => undefined) },
    notices: { info: vi.fn(), error: vi.fn() },
    voice: voiceRosterTarget(),
    messages: {
      hasMessage: (channelId: string, id: string) => held.has(`${channelId}/${id}`),
      holdsMessages: () => held.size > 0,
      appendMessage: vi.fn((m: { channelId: string; id: string }) => held.add(`${m.channelId}/${m.id}`)),
      replaceMessages: vi.fn(),
      updateMessage: vi.fn(),
      setMessageReactions: vi.fn(),
      deleteMessage: vi.fn(),
      updateAuthorProfile: vi.fn(),
    },
    readState: { viewport: () => viewport, incrementFromMessage: vi.fn(), applyServerSnapshots: vi.fn() },
    conversations: {
      activeConversationId: () => 'd1',
      hasMessage: () => false,
      holdsMessages: () => false,
      appendMessage: vi.fn(),
      replaceMessages: vi.fn(),
      updateMessage: vi.fn(),
      setMessageReactions: vi.fn(),
      deleteMessage: vi.fn(),
      upsertConversationSummary: vi.fn(),
      updateUserProfile: vi.fn(),
    },
    servers: servers.target,
    friends: { updateFriendStatus: vi.fn(), updateUserProfile: vi.fn(), removeFriend: vi.fn(), applyOverview: vi.fn() },
    notifications: notifications.target,
    voiceSession: {
      leaveVoice: vi.fn(async () => undefined),
      joinVoiceChannel: vi.fn(async () => undefined),
      applyServerMute: vi.fn(),
      refreshConversationParticipants: vi.fn(async () => undefined),
      answerConversationCall: vi.fn(),
      ringConversationCall: vi.fn(),
    },
  } satisfies HubEventTargets;
  const reloads = {
    friendsOverview: vi.fn(async () => null as null | { friends: [] }),
    conversationSummary: vi.fn(async () => null),
    reportNotificationRead: vi.fn(),
  };
  const subscriptions = { leaveChannel: vi.fn(async () => undefined), leaveServer: vi.fn(async () => undefined) };
  const warn = vi.fn();
  const context: HubEventContext = {
    targets: () => targets,
    subscriptions,
    typing: createIncomingTyping(useRealtimeStore.getState(), {
      setTimeout: (callback, ms) => setTimeout(callback, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    }),
    reloads: reloads as unknown as HubEventContext['reloads'],
    translate: (key, params) => (params ? `${key} ${JSON.stringify(params)}` : key),
    warn,
    nowIso: () => '2026-01-01T12:00:00.000Z',
  };
  const emit = (event: string, payload?: unknown) => HUB_EVENT_HANDLERS[event](context, payload);
  return { emit, targets, notifications, servers, viewport, reloads, subscriptions, warn, held };
}

const flush = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  useRealtimeStore.getState().reset();
});
afterEach(() => vi.useRealTimers());

describe('new channel messages', () => {
  it.each([
    { name: 'my own message', author: ME, viewport: null, atBottom: false, counts: false },
    { name: 'another channel on screen', author: 'other', viewport: 'c2', atBottom: true, counts: true },
    { name: 'its channel at the newest message', author: 'other', viewport: 'c1', atBottom: true, counts: false },
    { name: 'its channel scrolled up', author: 'other', viewport: 'c1', atBottom: false, counts: true },
    { name: 'nothing on screen', author: 'other', viewport: null, atBottom: false, counts: true },
  ])('counts $name as unread: $counts', ({ author, viewport, atBottom, counts }) => {
    const h = setup();
    h.viewport.channelId = viewport;
    h.viewport.atBottom = atBottom;
    h.emit('NewMessage', message({ authorId: author }));
    expect(h.targets.messages.appendMessage).toHaveBeenCalledTimes(1);
    expect(h.targets.readState.incrementFromMessage).toHaveBeenCalledTimes(counts ? 1 : 0);
    if (counts) expect(h.targets.readState.incrementFromMessage).toHaveBeenCalledWith('c1', 'm1', '2026-01-01T10:00:00.000Z');
  });

  it('counts a message delivered twice once', () => {
    const h = setup();
    h.emit('NewMessage', message());
    h.emit('NewMessage', message());
    expect(h.targets.readState.incrementFromMessage).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no payload', undefined],
    ['a list', [message()]],
    ['no channel', message({ channelId: undefined })],
    ['no id', message({ id: '' })],
  ])('drops a malformed message (%s)', (_name, payload) => {
    const h = setup();
    expect(() => h.emit('NewMessage', payload)).not.toThrow();
    expect(h.targets.messages.appendMessage).not.toHaveBeenCalled();
  });
});

describe('typing', () => {
  it('keeps one entry per user and drops it 3 s after the latest announcement', () => {
    vi.useFakeTimers();
    const h = setup();
    const typing = { channelId: 'c1', userId: 'u2', username: 'ayse', displayName: 'Ayşe' };
    h.emit('TypingStarted', typing);
    vi.advanceTimersByTime(2000);
    h.emit('TypingStarted', { ...typing, displayName: 'Ayşe Y.' });
    expect(useRealtimeStore.getState().typing.c1).toEqual([{ ...typing, displayName: 'Ayşe Y.' }]);
    vi.advanceTimersByTime(2999);
    expect(useRealtimeStore.getState().typing.c1).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(useRealtimeStore.getState().typing.c1).toBeUndefined();
  });

  it('never shows me my own typing', () => {
    const h = setup();
    h.emit('TypingStarted', { channelId: 'c1', userId: ME, username: 'me', displayName: 'Me' });
    expect(useRealtimeStore.getState().typing).toEqual({});
  });

  it('files conversation typing under the conversation id, newest last', () => {
    vi.useFakeTimers();
    const h = setup();
    h.emit('ConversationTypingStarted', { conversationId: 'd1', userId: 'a', username: 'a', displayName: 'A' });
    h.emit('ConversationTypingStarted', { conversationId: 'd1', userId: 'b', username: 'b', displayName: 'B' });
    h.emit('ConversationTypingStarted', { conversationId: 'd1', userId: 'a', username: 'a', displayName: 'A' });
    expect(useRealtimeStore.getState().typing.d1.map((entry) => entry.userId)).toEqual(['b', 'a']);
  });
});

describe('notification intake', () => {
  const record = (overrides: Record<string, unknown> = {}) => ({
    id: 'n1',
    type: 'user_tagged',
    title: 'Mention',
    body: 'hello',
    isRead: false,
    createdAt: '2026-01-01T11:00:00.000Z',
    actor: { userId: 'other', displayName: 'Other' },
    ...overrides,
  });

  it.each([
    { name: 'caused by me', payload: record({ actor: { userId: ME } }), stored: false, read: false, reported: 0, desktop: 0, unread: 2, tags: { c1: 1 } },
    { name: 'for the channel on screen', payload: record({ channelId: 'c1' }), stored: true, read: true, reported: 1, desktop: 0, unread: 1, tags: {} },
    { name: 'for the conversation on screen', payload: record({ type: 'conversation_message_received', conversationId: 'd1' }), stored: true, read: true, reported: 1, desktop: 0, unread: 1, tags: { c1: 1 } },
    { name: 'for another channel', payload: record({ channelId: 'c7' }), stored: true, read: false, reported: 0, desktop: 1, unread: 3, tags: { c1: 1 } },
    { name: 'already read for the channel on screen', payload: record({ channelId: 'c1', isRead: true }), stored: true, read: true, reported: 0, desktop: 1, unread: 2, tags: { c1: 1 } },
  ])('handles one $name', ({ payload, stored, read, reported, desktop, unread, tags }) => {
    const h = setup();
    h.notifications.state.unreadCount = 2;
    h.notifications.state.channelTagCounts = { c1: 1 };
    h.emit('NotificationCreated', payload);
    expect(h.notifications.records.has('n1')).toBe(stored);
    if (stored) expect(h.notifications.records.get('n1')?.isRead).toBe(read);
    expect(h.reloads.reportNotificationRead).toHaveBeenCalledTimes(reported);
    expect(h.notifications.target.offerDesktopNotification).toHaveBeenCalledTimes(desktop);
    expect(h.notifications.state.unreadCount).toBe(unread);
    expect(h.notifications.state.channelTagCounts).toEqual(tags);
  });

  it('acknowledges a repeated mention for the channel on screen once', () => {
    const h = setup();
    h.notifications.state.unreadCount = 1;
    h.notifications.state.channelTagCounts = { c1: 1 };
    h.emit('NotificationCreated', record({ channelId: 'c1' }));
    h.emit('NotificationCreated', record({ channelId: 'c1' }));
    expect(h.notifications.state.unreadCount).toBe(0);
    expect(h.reloads.reportNotificationRead).toHaveBeenCalledTimes(2);
    expect(h.notifications.target.offerDesktopNotification).not.toHaveBeenCalled();
  });

  it.each([
    ['a friend request', record({ type: 'friend_request_received' })],
    ['an accepted request', record({ type: 'friend_request_accepted' })],
    ['a record with a friendship', record({ type: 'system', friendshipId: 'f1' })],
  ])('reloads the friends overview for %s', async (_name, payload) => {
    const h = setup();
    h.emit('NotificationCreated', payload);
    await flush();
    expect(h.reloads.friendsOverview).toHaveBeenCalledTimes(1);
    // The read failed (null): the friends store is left as it was.
    expect(h.targets.friends.applyOverview).not.toHaveBeenCalled();
  });

  it('replaces the totals from a counts update, normalising bad values', () => {
    const h = setup();
    h.emit('NotificationCountsUpdated', { unreadCount: 'many', channelTagCounts: [{ channelId: 'c1', count: 2 }, { channelId: 'c2', count: 0 }] });
    expect(h.notifications.state).toEqual({ unreadCount: 0, channelTagCounts: { c1: 2 } });
  });
});

describe('server events', () => {
  it.each([
    { name: 'about another member', payload: { serverId: 's1', userId: 'other', isActive: true }, drops: false },
    { name: 'lifted', payload: { serverId: 's1', userId: ME, isActive: false }, drops: false },
    { name: 'an active ban of me', payload: { serverId: 's1', userId: ME, isActive: true }, drops: true },
  ])('a ban state change $name drops the server: $drops', ({ payload, drops }) => {
    const h = setup();
    h.emit('ServerBanStateChanged', payload);
    expect(h.servers.target.removeServer).toHaveBeenCalledTimes(drops ? 1 : 0);
    expect(h.subscriptions.leaveServer).toHaveBeenCalledTimes(drops ? 1 : 0);
  });

  it('leaves the voice room, channel and server groups of a removed server', () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    h.emit('ServerRemoved', { serverId: 's1' });
    expect(h.targets.voiceSession.leaveVoice).toHaveBeenCalledTimes(1);
    expect(h.subscriptions.leaveChannel).toHaveBeenCalledWith('c1');
    expect(h.subscriptions.leaveServer).toHaveBeenCalledWith('s1');
    expect(h.servers.target.removeServer).toHaveBeenCalledWith('s1');
  });

  it('keeps my voice room and channel when another server is removed', () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    h.emit('ServerRemoved', { serverId: 's2' });
    expect(h.targets.voiceSession.leaveVoice).not.toHaveBeenCalled();
    expect(h.subscriptions.leaveChannel).not.toHaveBeenCalled();
    expect(h.subscriptions.leaveServer).toHaveBeenCalledWith('s2');
  });

  it('moves to the first text channel when the open one vanished in a refresh', async () => {
    const h = setup();
    h.servers.selection.channel = 'gone';
    h.servers.selection.text = 'gone';
    h.emit('ChannelLayoutChanged', { serverId: 's1' });
    await flush();
    expect(h.servers.target.reloadServer).toHaveBeenCalledWith('s1');
    expect(h.servers.selection).toEqual({ server: 's1', channel: 'c1', text: 'c1' });
  });

  it('leaves the open channel alone when a server not on screen refreshes', async () => {
    const h = setup();
    h.emit('ServerUpdated', { serverId: 's2' });
    await flush();
    expect(h.servers.selection).toEqual({ server: 's1', channel: 'c1', text: 'c1' });
  });

  it('keeps the selection when the reload fails', async () => {
    const h = setup();
    h.servers.selection.text = 'gone';
    h.servers.target.reloadServer.mockRejectedValueOnce(new Error('offline'));
    h.emit('ServerMembersChanged', { serverId: 's1' });
    await flush();
    expect(h.servers.selection.text).toBe('gone');
    expect(h.warn).toHaveBeenCalled();
  });

  it('passes my server mute to the member list and the voice session', () => {
    const h = setup();
    h.emit('ServerMuteStateChanged', { serverId: 's1', isMuted: true });
    expect(h.servers.target.updateMemberMute).toHaveBeenCalledWith('s1', ME, true);
    expect(h.targets.voiceSession.applyServerMute).toHaveBeenCalledWith('s1', true);
  });

  it('signs out when platform access is revoked', () => {
    const h = setup();
    h.emit('PlatformAccessRevoked');
    expect(h.targets.auth.logout).toHaveBeenCalledTimes(1);
  });
});

describe('profiles and presence', () => {
  it('spreads my new profile to the session and every store', () => {
    const h = setup();
    useVoiceStore.getState().upsertChannelParticipant('v1', voiceParticipantFromRecord({ userId: ME, displayName: 'Old' }));
    h.emit('UserProfileUpdated', { userId: ME, displayName: 'New', avatarUrl: null, username: 'new' });
    const patch = { displayName: 'New', avatarUrl: null, username: 'new' };
    expect(h.targets.auth.updateUser).toHaveBeenCalledWith(patch);
    for (const target of [h.servers.target.updateMemberProfile, h.targets.messages.updateAuthorProfile, h.targets.friends.updateUserProfile, h.targets.conversations.updateUserProfile]) {
      expect(target).toHaveBeenCalledWith(ME, patch);
    }
    expect(useVoiceStore.getState().channelParticipants.v1[0].displayName).toBe('New');
  });

  it('leaves the user name alone when the event has none, and my session alone for others', () => {
    const h = setup();
    h.emit('UserProfileUpdated', { userId: 'other', displayName: 'X', avatarUrl: 'https://img/x.png' });
    expect(h.targets.auth.updateUser).not.toHaveBeenCalled();
    expect(h.targets.friends.updateUserProfile).toHaveBeenCalledWith('other', { displayName: 'X', avatarUrl: 'https://img/x.png' });
  });

  it('reads an unknown status as offline', () => {
    const h = setup();
    h.emit('FriendPresenceChanged', { userId: 'f', status: 'busy' });
    expect(h.targets.friends.updateFriendStatus).toHaveBeenCalledWith('f', 'offline');
    expect(h.servers.target.updateMemberStatus).toHaveBeenCalledWith('f', 'offline');
  });
});

describe('voice rosters', () => {
  it('adds a joining user to the room and, when I am in it, to my live list', () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    h.emit('VoiceStateChanged', { action: 'joined', channelId: 'v1', userId: 'u2' });
    h.emit('VoiceStateChanged', { action: 'joined', channelId: 'v2', userId: 'u3', displayName: 'Can' });
    const state = useVoiceStore.getState();
    expect(state.channelParticipants.v1).toEqual([voiceParticipantFromRecord({ userId: 'u2', displayName: 'u2' })]);
    expect(state.participants.map((p) => p.userId)).toEqual(['u2']);
    expect(state.channelParticipants.v2[0].displayName).toBe('Can');
  });

  it('changes nothing when someone not listed leaves', () => {
    const h = setup();
    h.emit('VoiceStateChanged', { action: 'joined', channelId: 'v1', userId: 'u2' });
    const before = useVoiceStore.getState().channelParticipants;
    h.emit('VoiceStateChanged', { action: 'left', channelId: 'v1', userId: 'nobody' });
    expect(useVoiceStore.getState().channelParticipants).toBe(before);
  });

  it('follows a conversation call only for the conversation my session is in', () => {
    const h = setup();
    useVoiceStore.getState().setActiveConversation('d1');
    h.emit('ConversationVoiceStateChanged', { action: 'joined', conversationId: 'd1', userId: 'u2', avatarUrl: 'a.png' });
    h.emit('ConversationVoiceStateChanged', { action: 'joined', conversationId: 'd2', userId: 'u3' });
    h.emit('ConversationVoiceStateChanged', { action: 'left', conversationId: 'd1', userId: 'u2' });
    const state = useVoiceStore.getState();
    expect(state.participants).toEqual([]);
    expect(state.conversationParticipants.d1).toEqual([]);
    expect(state.conversationParticipants.d2.map((p) => p.userId)).toEqual(['u3']);
  });

  it('shows a call invitation from someone else, with defaults for blank names', () => {
    const h = setup();
    h.emit('ConversationVoicePingReceived', { conversationId: 'd1', actorUserId: ME });
    expect(h.targets.notices.info).not.toHaveBeenCalled();
    h.emit('ConversationVoicePingReceived', { conversationId: 'd1', actorUserId: 'u2', actorDisplayName: '  ', conversationName: ' Team ' });
    expect(h.targets.voiceSession.ringConversationCall).toHaveBeenCalledWith(
      'd1',
      'signalr.voicePingInvite {"actor":"common.unknown","label":"Team"}',
      expect.any(Array),
    );
    expect(h.reloads.conversationSummary).toHaveBeenCalledWith('d1');
    expect(h.targets.voiceSession.refreshConversationParticipants).toHaveBeenCalledWith('d1');
  });

  it('offers to join or decline a call invitation, unless the user is in that call already', () => {
    const h = setup();
    h.emit('ConversationVoicePingReceived', { conversationId: 'd1', actorUserId: 'u2', actorDisplayName: 'Ada' });
    const actions = h.targets.voiceSession.ringConversationCall.mock.calls[0][2] as { label: string; run(): void }[];
    expect(actions.map((action) => action.label)).toEqual(['social.actions.join', 'social.actions.decline']);
    actions[1].run();
    expect(h.targets.voiceSession.answerConversationCall).not.toHaveBeenCalled();
    actions[0].run();
    expect(h.targets.voiceSession.answerConversationCall).toHaveBeenCalledWith('d1');

    useVoiceStore.getState().setActiveConversation('d1');
    h.emit('ConversationVoicePingReceived', { conversationId: 'd1', actorUserId: 'u2', actorDisplayName: 'Ada' });
    expect(h.targets.notices.info).toHaveBeenLastCalledWith('signalr.voicePingInvite {"actor":"Ada","label":"signalr.voicePingDefaultLabel"}');
  });

  it('tells the user when a forced move fails', async () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    h.targets.voiceSession.joinVoiceChannel.mockRejectedValueOnce(new Error('full'));
    h.emit('VoiceChannelMoveRequested', { fromChannelId: 'v2', toChannelId: 'v3' });
    expect(h.targets.voiceSession.joinVoiceChannel).not.toHaveBeenCalled();
    h.emit('VoiceChannelMoveRequested', { fromChannelId: 'v1', toChannelId: 'v3' });
    await flush();
    expect(h.warn).toHaveBeenCalledWith('[signalr] forced voice move failed', expect.any(Error));
    expect(h.targets.notices.error).toHaveBeenCalledWith('signalr.voiceMoveFailed');
  });
});

describe('registration', () => {
  it('registers every event the service pushes, and one failing store does not stop the next event', () => {
    const connection = new FakeHubConnection({ url: 'http://127.0.0.1:1/hubs/chat', accessTokenFactory: async () => '' });
    const h = setup();
    const warn = vi.fn();
    h.targets.messages.appendMessage.mockImplementationOnce(() => {
      throw new Error('store broke');
    });
    registerHubEvents(connection, {
      targets: () => h.targets,
      subscriptions: h.subscriptions,
      typing: createIncomingTyping(useRealtimeStore.getState(), { setTimeout: () => 0, clearTimeout: () => undefined }),
      reloads: h.reloads as unknown as HubEventContext['reloads'],
      translate: (key) => key,
      warn,
      nowIso: () => '2026-01-01T12:00:00.000Z',
    });
    expect([...connection.handlers.keys()].sort()).toEqual(Object.keys(HUB_EVENT_HANDLERS).sort());
    expect(connection.handlers.size).toBe(33);
    connection.emit('NewMessage', message({ id: 'x1' }));
    connection.emit('NewMessage', message({ id: 'x2' }));
    expect(warn).toHaveBeenCalledWith('[signalr] handling NewMessage failed', expect.any(Error));
    expect(h.targets.messages.appendMessage).toHaveBeenCalledTimes(2);
  });
});
