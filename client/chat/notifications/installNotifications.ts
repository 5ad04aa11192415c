// Plugs the notification store into the client: the workspace start-up fills it, hub events keep
// it live, selecting a channel reads that channel's mentions, the channel rows show its mention
// counts, a click on a desktop notification opens its source, and sign-out empties it.
import { conversationApi, notificationApi, serverApi } from '../../account/api';
import { registerLogoutReset } from '../../account/session';
import { bringWindowToFront, onNotificationAction } from '../../foundation/host';
import { registerHubTargets } from '../../realtime';
import { registerSignedInEffect } from '../../foundation/app/rootHooks';
import { navigation } from '../navigation/appNavigation';
import { registerWorkspaceHooks } from '../../account/workspace/workspaceStartup';
import { useWorkspaceStore } from '../../foundation/app/workspaceStore';
import { useConversationStore } from '../conversations/conversationStore';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import { readStateTabs } from '../messages/readStateSharing';
import { useServerStore } from '../servers/serverStore';
import { registerMentionCountSource } from '../servers/views/channels/mentionCounts';
import { openNoticeSource, parseNoticeClick, type NoticeClickDeps } from './desktop/desktopNoticeClicks';
import { offerDesktopNotice } from './desktop/desktopNoticeOffer';
import { notificationsHubTarget } from './notificationsHubTarget';
import { useNotificationStore } from './notificationStore';

const noticeClickDeps: NoticeClickDeps = {
  workspace: useWorkspaceStore,
  servers: useServerStore,
  conversations: useConversationStore,
  channelMessages: useChannelMessageStore,
  getConversation: conversationApi.getConversation,
  getServers: serverApi.getAll,
  openServer: (serverId) => navigation.openServer(serverId),
};

/** Hears clicks on desktop notifications while signed in; returns the undo. */
function listenForNoticeClicks(): () => void {
  const stop = onNotificationAction(({ extra }) => {
    const click = parseNoticeClick(extra);
    if (click === null) return;
    void bringWindowToFront()
      .then(() => openNoticeSource(click, noticeClickDeps))
      .catch(() => undefined);
  });
  return () => void stop.then((unlisten) => unlisten()).catch(() => undefined);
}

export function installNotifications(): void {
  const store = useNotificationStore;
  registerHubTargets({
    notifications: notificationsHubTarget(store, offerDesktopNotice, (conversationId) => readStateTabs.shareConversationRead(conversationId)),
  });
  registerWorkspaceHooks({
    applyNotificationSnapshot: (snapshot) =>
      store.getState().applyCenterSnapshot(snapshot.notifications, snapshot.channelTagCounts, snapshot.unreadCount),
    resetNotifications: () => store.getState().reset(),
  });
  navigation.register({
    // The local copy is read at once; the service is told without waiting, and a failed request
    // never brings the badge back.
    markChannelNotificationsRead: (channelId) => {
      store.getState().markChannelNotificationsAsRead(channelId);
      void notificationApi.markChannelAsRead(channelId).catch(() => undefined);
    },
  });
  registerMentionCountSource({
    subscribe: (listener) => store.subscribe(listener),
    counts: () => store.getState().channelTagCounts,
  });
  registerSignedInEffect('desktopNoticeClicks', listenForNoticeClicks);
  registerLogoutReset('notifications', () => store.getState().reset());
}
