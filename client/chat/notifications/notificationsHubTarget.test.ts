// The store behind the hub's notification events, in the order the service sends them: the record
// first, then its fresh totals.
import { describe, expect, it, vi } from 'vitest';
import type { HubEventTargets } from '../../realtime';
import type { HubEventContext } from '../../realtime/events/hubEventContext';
import { onNotificationCountsUpdated, onNotificationCreated } from '../../realtime/events/notificationEvents';
import { notificationsHubTarget } from './notificationsHubTarget';
import { createNotificationStore } from './notificationStore';

const ME = 'u-me';

function mention(id: string, channelId: string, actorId = 'u-mert') {
  return {
    id,
    type: 'user_tagged',
    title: 'Mert mentioned you in #general',
    body: 'bakar mısın',
    isRead: false,
    createdAt: '2026-03-01T10:00:00.000Z',
    readAt: null,
    serverId: 's1',
    serverName: 'Server',
    channelId,
    channelName: 'general',
    messageId: `m-${id}`,
    conversationId: null,
    actor: { userId: actorId, displayName: 'Mert Kaya', avatarUrl: null },
  };
}

function setup(activeChannelId: string | null, activeConversationId: string | null = null) {
  const store = createNotificationStore(() => '2026-03-01T12:00:00.000Z');
  const offer = vi.fn(async () => true);
  const reportNotificationRead = vi.fn();
  const shareConversationRead = vi.fn();
  const targets = {
    auth: { currentUserId: () => ME },
    servers: { activeChannelId: () => activeChannelId },
    conversations: { activeConversationId: () => activeConversationId },
    notifications: notificationsHubTarget(store, offer, shareConversationRead),
  } as unknown as HubEventTargets;
  const context = {
    targets: () => targets,
    reloads: { reportNotificationRead },
    nowIso: () => '2026-03-01T12:00:00.000Z',
  } as unknown as HubEventContext;
  const counts = (unreadCount: number, channelTagCounts: Record<string, number>) =>
    onNotificationCountsUpdated(context, {
      unreadCount,
      channelTagCounts: Object.entries(channelTagCounts).map(([channelId, count]) => ({ channelId, count })),
    });
  return {
    store,
    offer,
    reportNotificationRead,
    shareConversationRead,
    created: (payload: unknown) => onNotificationCreated(context, payload),
    counts,
  };
}

describe('notification events into the store', () => {
  it('a mention in another channel is kept, counted on its channel and offered to the desktop', () => {
    const h = setup('c-design');
    h.created(mention('n1', 'c-general'));
    h.counts(1, { 'c-general': 1 });
    const state = h.store.getState();
    expect({ unread: state.unreadCount, tags: state.channelTagCounts, ids: state.notifications.map((n) => n.id) }).toEqual({
      unread: 1,
      tags: { 'c-general': 1 },
      ids: ['n1'],
    });
    expect(h.offer).toHaveBeenCalledTimes(1);
    expect(h.reportNotificationRead).not.toHaveBeenCalled();
  });

  it('a mention in the channel on screen never raises the bell and is read at once', () => {
    const h = setup('c-general');
    h.created(mention('n1', 'c-general'));
    const state = h.store.getState();
    expect({ unread: state.unreadCount, tags: state.channelTagCounts, read: state.notifications[0]?.isRead }).toEqual({
      unread: 0,
      tags: {},
      read: true,
    });
    expect(h.reportNotificationRead).toHaveBeenCalledWith('n1');
    expect(h.offer).not.toHaveBeenCalled();
  });

  it.each<[string, string | null, string[]]>([
    ['a message in the conversation on screen is read here and in the other tabs', 'd1', ['d1']],
    ['a message in another conversation is kept unread and not shared', 'd2', []],
  ])('%s', (_name, onScreen, shared) => {
    const h = setup(null, onScreen);
    h.created({ ...mention('n1', 'unused'), type: 'conversation_message_received', channelId: null, serverId: null, conversationId: 'd1' });
    expect(h.store.getState().notifications[0]?.isRead).toBe(shared.length > 0);
    expect(h.shareConversationRead.mock.calls.map(([id]) => id)).toEqual(shared);
  });

  it('a notification caused by the user is dropped', () => {
    const h = setup(null);
    h.created(mention('n1', 'c-general', ME));
    expect(h.store.getState().notifications).toEqual([]);
    expect(h.offer).not.toHaveBeenCalled();
  });

  it('opening the channel afterwards clears its badge and the total', () => {
    const h = setup('c-design');
    h.created(mention('n1', 'c-general'));
    h.created(mention('n2', 'c-general'));
    h.counts(2, { 'c-general': 2 });
    h.store.getState().markChannelNotificationsAsRead('c-general');
    expect({ unread: h.store.getState().unreadCount, tags: h.store.getState().channelTagCounts }).toEqual({ unread: 0, tags: {} });
  });
});
