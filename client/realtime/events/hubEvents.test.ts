import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHubConnection } from '../connection/fakeHubConnection';
import { useRealtimeStore } from '../realtimeStore';
import { flush, ME, message, setup } from '../testing/hubEventHarness';
import { createIncomingTyping } from '../typing/incomingTyping';
import type { HubEventContext } from './hubEventContext';
import { HUB_EVENT_HANDLERS, registerHubEvents } from './registerHubEvents';

beforeEach(() => {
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
    if (counts)
      expect(h.targets.readState.incrementFromMessage).toHaveBeenCalledWith('c1', 'm1', '2026-01-01T10:00:00.000Z');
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
    {
      name: 'caused by me',
      payload: record({ actor: { userId: ME } }),
      stored: false,
      read: false,
      reported: 0,
      desktop: 0,
      unread: 2,
      tags: { c1: 1 },
    },
    {
      name: 'for the channel on screen',
      payload: record({ channelId: 'c1' }),
      stored: true,
      read: true,
      reported: 1,
      desktop: 0,
      unread: 1,
      tags: {},
    },
    {
      name: 'for the conversation on screen',
      payload: record({ type: 'conversation_message_received', conversationId: 'd1' }),
      stored: true,
      read: true,
      reported: 1,
      desktop: 0,
      unread: 1,
      tags: { c1: 1 },
    },
    {
      name: 'for another channel',
      payload: record({ channelId: 'c7' }),
      stored: true,
      read: false,
      reported: 0,
      desktop: 1,
      unread: 3,
      tags: { c1: 1 },
    },
    {
      name: 'already read for the channel on screen',
      payload: record({ channelId: 'c1', isRead: true }),
      stored: true,
      read: true,
      reported: 0,
      desktop: 1,
      unread: 2,
      tags: { c1: 1 },
    },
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
    h.emit('NotificationCountsUpdated', {
      unreadCount: 'many',
      channelTagCounts: [
        { channelId: 'c1', count: 2 },
        { channelId: 'c2', count: 0 },
      ],
    });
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

  it.each([
    [
      'a removal',
      'ServerRemoved',
      { serverId: 's1', reason: 'kicked' },
      'signalr.serverRemovedNotice {"server":"Server s1"}',
    ],
    [
      'a removal from an older service',
      'ServerRemoved',
      { serverId: 's1' },
      'signalr.serverRemovedNotice {"server":"Server s1"}',
    ],
    [
      'a deletion',
      'ServerRemoved',
      { serverId: 's1', reason: 'deleted' },
      'signalr.serverDeletedNotice {"server":"Server s1"}',
    ],
    [
      'a ban',
      'ServerBanStateChanged',
      { serverId: 's1', userId: ME, isActive: true },
      'signalr.serverBannedNotice {"server":"Server s1"}',
    ],
  ])('names the server lost by %s', (_name, event, payload, notice) => {
    const h = setup();
    h.emit(event, payload);
    expect(h.servers.target.removeServer).toHaveBeenCalledWith('s1');
    expect(h.targets.notices.info).toHaveBeenCalledWith(notice);
  });

  it('says nothing about a server no longer held (left or deleted here)', () => {
    const h = setup();
    h.emit('ServerRemoved', { serverId: 'gone', reason: 'deleted' });
    expect(h.targets.notices.info).not.toHaveBeenCalled();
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
  it('leaves the user name alone when the event has none, and my session alone for others', () => {
    const h = setup();
    h.emit('UserProfileUpdated', { userId: 'other', displayName: 'X', avatarUrl: 'https://img/x.png' });
    expect(h.targets.auth.updateUser).not.toHaveBeenCalled();
    expect(h.targets.friends.updateUserProfile).toHaveBeenCalledWith('other', {
      displayName: 'X',
      avatarUrl: 'https://img/x.png',
    });
  });

  it('reads an unknown status as offline', () => {
    const h = setup();
    h.emit('FriendPresenceChanged', { userId: 'f', status: 'busy' });
    expect(h.targets.friends.updateFriendStatus).toHaveBeenCalledWith('f', 'offline');
    expect(h.servers.target.updateMemberStatus).toHaveBeenCalledWith('f', 'offline');
  });
});

describe('registration', () => {
  it('registers every event the service pushes, and one failing store does not stop the next event', () => {
    const connection = new FakeHubConnection({
      url: 'http://127.0.0.1:1/hubs/chat',
      accessTokenFactory: async () => '',
    });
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
