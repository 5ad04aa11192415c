import { api } from './client';
import type { LinkPreview } from '../records/messages';
import {
  normalizeChannelTagCounts,
  normalizeNotificationList,
  normalizeUnreadCount,
  type ChannelTagCounts,
  type ClientNotification,
  type NotificationCenterSnapshot,
} from '../records/notifications';

export type MarkReadTarget =
  { notificationIds: string[] } | { channelId: string } | { conversationId: string } | { markAll: true };

async function markRead(target: MarkReadTarget): Promise<void> {
  await api.post('/notifications/read', target);
}

export const notificationApi = {
  getNotifications: async (): Promise<ClientNotification[]> =>
    normalizeNotificationList((await api.get('/notifications')).data),
  getUnreadCount: async (): Promise<number> =>
    normalizeUnreadCount((await api.get('/notifications/unread-count')).data),
  getChannelTagCounts: async (): Promise<ChannelTagCounts> =>
    normalizeChannelTagCounts((await api.get('/notifications/channel-tag-counts')).data),
  getCenter: async (): Promise<NotificationCenterSnapshot> => {
    const [notifications, channelTagCounts, unreadCount] = await Promise.all([
      notificationApi.getNotifications(),
      notificationApi.getChannelTagCounts(),
      notificationApi.getUnreadCount(),
    ]);
    return { notifications, channelTagCounts, unreadCount };
  },
  markRead,
  markAsRead: (notificationIds: string[]) => markRead({ notificationIds }),
  markChannelAsRead: (channelId: string) => markRead({ channelId }),
  markConversationAsRead: (conversationId: string) => markRead({ conversationId }),
  markAllAsRead: () => markRead({ markAll: true }),
};

export const linkPreviewApi = {
  /** Cancelled through `signal` when the text it was made for changes. */
  resolve: async (url: string, signal?: AbortSignal): Promise<LinkPreview> =>
    (await api.post('/link-previews/resolve', { url }, { signal })).data,
};
