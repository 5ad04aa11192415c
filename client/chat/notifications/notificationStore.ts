// The user's notifications: the list (newest first), the unread total shown on the bell and the
// mention count of each channel shown on its row. The service's own totals arrive as snapshots;
// local reads adjust them at once so a badge never waits for the round trip.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import type { ChannelTagCounts, ClientNotification } from '../../account/records/notifications';

export interface NotificationState {
  notifications: ClientNotification[];
  /** Only counts above zero are kept. */
  channelTagCounts: Readonly<ChannelTagCounts>;
  /** Never below zero. */
  unreadCount: number;
}

export interface NotificationOperations {
  applyCenterSnapshot(
    notifications: readonly ClientNotification[],
    channelTagCounts: Readonly<ChannelTagCounts>,
    unreadCount: number,
  ): void;
  applyCountsSnapshot(unreadCount: number, channelTagCounts: Readonly<ChannelTagCounts>): void;
  upsertNotification(notification: ClientNotification): void;
  markNotificationAsRead(notificationId: string): void;
  markChannelNotificationsAsRead(channelId: string): void;
  markConversationNotificationsAsRead(conversationId: string): void;
  markAllNotificationsAsRead(): void;
  reset(): void;
}

export type NotificationStore = NotificationState & NotificationOperations;

function initialState(): NotificationState {
  return { notifications: [], channelTagCounts: {}, unreadCount: 0 };
}

const clampTotal = (value: number): number => (Number.isFinite(value) && value > 0 ? Math.trunc(value) : 0);

function positiveCounts(counts: Readonly<ChannelTagCounts>): ChannelTagCounts {
  const kept: ChannelTagCounts = {};
  for (const [channelId, count] of Object.entries(counts)) {
    if (Number.isFinite(count) && count > 0) kept[channelId] = Math.trunc(count);
  }
  return kept;
}

/** Unparsable times sort last, so a damaged record never hides newer ones. */
const sortTime = (notification: ClientNotification): number => {
  const time = Date.parse(notification.createdAt);
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
};

function newestFirst(list: readonly ClientNotification[]): ClientNotification[] {
  return [...list].sort((a, b) => sortTime(b) - sortTime(a));
}

/** Marks the records `matches` picks read; returns the new list and how many changed. */
function markMatchingRead(
  list: readonly ClientNotification[],
  matches: (notification: ClientNotification) => boolean,
  readAt: string,
): { notifications: ClientNotification[]; marked: number } {
  let marked = 0;
  const notifications = list.map((notification) => {
    if (notification.isRead || !matches(notification)) return notification;
    marked += 1;
    return { ...notification, isRead: true, readAt: notification.readAt ?? readAt };
  });
  return { notifications, marked };
}

export function createNotificationStore(
  now: () => string = () => new Date().toISOString(),
): UseBoundStore<StoreApi<NotificationStore>> {
  return create<NotificationStore>()((set) => ({
    ...initialState(),

    applyCenterSnapshot: (notifications, channelTagCounts, unreadCount) =>
      set({
        notifications: newestFirst(notifications),
        channelTagCounts: positiveCounts(channelTagCounts),
        unreadCount: clampTotal(unreadCount),
      }),

    applyCountsSnapshot: (unreadCount, channelTagCounts) =>
      set({ unreadCount: clampTotal(unreadCount), channelTagCounts: positiveCounts(channelTagCounts) }),

    upsertNotification: (notification) =>
      set((state) => {
        const previous = state.notifications.find((item) => item.id === notification.id);
        let change = 0;
        if (!notification.isRead && (previous === undefined || previous.isRead)) change = 1;
        else if (notification.isRead && previous !== undefined && !previous.isRead) change = -1;
        const others = state.notifications.filter((item) => item.id !== notification.id);
        return {
          notifications: newestFirst([notification, ...others]),
          unreadCount: clampTotal(state.unreadCount + change),
        };
      }),

    markNotificationAsRead: (notificationId) =>
      set((state) => {
        const target = state.notifications.find((item) => item.id === notificationId);
        if (target === undefined || target.isRead) return state;
        const { notifications } = markMatchingRead(state.notifications, (item) => item.id === notificationId, now());
        let channelTagCounts = state.channelTagCounts;
        const channelId = target.channelId;
        if (channelId !== null && channelTagCounts[channelId] !== undefined) {
          const next = { ...channelTagCounts };
          if (next[channelId] > 1) next[channelId] -= 1;
          else delete next[channelId];
          channelTagCounts = next;
        }
        return { notifications, channelTagCounts, unreadCount: clampTotal(state.unreadCount - 1) };
      }),

    markChannelNotificationsAsRead: (channelId) =>
      set((state) => {
        const { notifications, marked } = markMatchingRead(
          state.notifications,
          (item) => item.channelId === channelId,
          now(),
        );
        const hasCount = state.channelTagCounts[channelId] !== undefined;
        if (marked === 0 && !hasCount) return state;
        let channelTagCounts = state.channelTagCounts;
        if (hasCount) {
          const next = { ...channelTagCounts };
          delete next[channelId];
          channelTagCounts = next;
        }
        return { notifications, channelTagCounts, unreadCount: clampTotal(state.unreadCount - marked) };
      }),

    markConversationNotificationsAsRead: (conversationId) =>
      set((state) => {
        const { notifications, marked } = markMatchingRead(
          state.notifications,
          (item) => item.conversationId === conversationId,
          now(),
        );
        if (marked === 0) return state;
        return { notifications, unreadCount: clampTotal(state.unreadCount - marked) };
      }),

    markAllNotificationsAsRead: () =>
      set((state) => ({
        notifications: markMatchingRead(state.notifications, () => true, now()).notifications,
        channelTagCounts: {},
        unreadCount: 0,
      })),

    reset: () => set(initialState()),
  }));
}

export const useNotificationStore = createNotificationStore();
