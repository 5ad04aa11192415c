// The session's read-state sharing between tabs, applying what other tabs read to this tab's
// read-state store (channels) and notification store (conversations, whose badges count unread
// notifications; the service's counts event brings only the totals).
import { useNotificationStore } from '../notifications/notificationStore';
import { createReadStateTabs, type ReadStateHandlers } from './readStateTabs';
import { useReadStateStore } from './readStateStore';

export const sessionReadStateHandlers: ReadStateHandlers = {
  channel: (snapshot) => useReadStateStore.getState().applySnapshot(snapshot),
  conversation: (conversationId) => useNotificationStore.getState().markConversationNotificationsAsRead(conversationId),
};

export const readStateTabs = createReadStateTabs(sessionReadStateHandlers);
