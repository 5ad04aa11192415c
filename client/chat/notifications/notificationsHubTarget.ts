// The notification store as hub events see it.
import type { StoreApi } from 'zustand';
import type { ClientNotification } from '../../account/records/notifications';
import type { NotificationsTarget } from '../../realtime';
import type { NotificationStore } from './notificationStore';

export function notificationsHubTarget(
  store: StoreApi<NotificationStore>,
  offerDesktopNotice: (notification: ClientNotification) => Promise<unknown>,
  /** Tells the account's other tabs that a conversation on screen here read what just came. */
  shareConversationRead: (conversationId: string) => void = () => undefined,
): NotificationsTarget {
  const state = () => store.getState();
  return {
    has: (notificationId) => state().notifications.some((item) => item.id === notificationId),
    counts: () => ({ unreadCount: state().unreadCount, channelTagCounts: state().channelTagCounts }),
    upsertNotification: (notification) => state().upsertNotification(notification),
    markNotificationAsRead: (notificationId) => state().markNotificationAsRead(notificationId),
    markConversationNotificationsAsRead: (conversationId) => {
      state().markConversationNotificationsAsRead(conversationId);
      shareConversationRead(conversationId);
    },
    applyCountsSnapshot: (unreadCount, channelTagCounts) => state().applyCountsSnapshot(unreadCount, channelTagCounts),
    offerDesktopNotification: (notification) => void offerDesktopNotice(notification),
  };
}
