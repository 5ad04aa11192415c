// New notifications: ignored when caused by the user, acknowledged at once when they concern the
// channel or conversation on screen, otherwise kept and offered as a desktop notification.
import {
  normalizeChannelTagCounts,
  normalizeNotification,
  normalizeUnreadCount,
  type ClientNotification,
} from '../../account/records/notifications';
import { asPayload } from './hubPayloads';
import { reloadFriendsOverview } from './friendEvents';
import type { HubEventContext, HubEventHandler } from './hubEventContext';
import type { NotificationsTarget } from './hubEventTargets';

/**
 * Marks an incoming notification read. One the store does not hold yet was already counted in
 * the service's totals, so the total (and its channel's mention count) drop by one.
 */
function acknowledgeNotification(
  notifications: NotificationsTarget,
  notification: ClientNotification,
  readAt: string,
): void {
  if (notifications.has(notification.id)) {
    notifications.markNotificationAsRead(notification.id);
    return;
  }
  const { unreadCount, channelTagCounts } = notifications.counts();
  notifications.upsertNotification({ ...notification, isRead: true, readAt });
  const tags = { ...channelTagCounts };
  const channelId = notification.channelId;
  if (channelId !== null && tags[channelId] !== undefined) {
    if (tags[channelId] > 1) tags[channelId] -= 1;
    else delete tags[channelId];
  }
  notifications.applyCountsSnapshot(Math.max(0, unreadCount - 1), tags);
}

function intake(context: HubEventContext, notification: ClientNotification): void {
  const targets = context.targets();
  const notifications = targets.notifications;
  if (!notifications) return;
  if (notification.actorId !== null && notification.actorId === targets.auth.currentUserId()) return;

  const activeChannelId = targets.servers?.activeChannelId() ?? null;
  if (notification.channelId !== null && notification.channelId === activeChannelId && !notification.isRead) {
    acknowledgeNotification(notifications, notification, context.nowIso());
    context.reloads.reportNotificationRead(notification.id);
    return;
  }
  const activeConversationId = targets.conversations?.activeConversationId() ?? null;
  if (
    notification.conversationId !== null &&
    notification.conversationId === activeConversationId &&
    !notification.isRead
  ) {
    acknowledgeNotification(notifications, notification, context.nowIso());
    notifications.markConversationNotificationsAsRead(notification.conversationId);
    context.reloads.reportNotificationRead(notification.id);
    return;
  }

  notifications.upsertNotification(notification);
  if (
    notification.type === 'friendRequest' ||
    notification.type === 'friendAccepted' ||
    notification.friendshipId !== null
  ) {
    reloadFriendsOverview(context);
  }
  notifications.offerDesktopNotification(notification);
}

export const onNotificationCreated: HubEventHandler = (context, payload) => {
  const notification = normalizeNotification(payload);
  if (notification) intake(context, notification);
};

export const onNotificationCountsUpdated: HubEventHandler = (context, payload) => {
  const event = asPayload(payload) ?? {};
  context
    .targets()
    .notifications?.applyCountsSnapshot(
      normalizeUnreadCount(event.unreadCount),
      normalizeChannelTagCounts(event.channelTagCounts),
    );
};
