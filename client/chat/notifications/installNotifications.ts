// Plugs the notification store into the client: the workspace start-up fills it, hub events keep
// it live, selecting a channel reads that channel's mentions, the channel rows show its mention
// counts, and sign-out empties it.
import { notificationApi } from '../../account/api';
import { registerLogoutReset } from '../../account/session';
import { registerHubTargets } from '../../realtime';
import { navigation } from '../../shell/workspace/appNavigation';
import { registerWorkspaceHooks } from '../../shell/workspace/workspaceStartup';
import { registerMentionCountSource } from '../servers/views/channels/mentionCounts';
import { offerDesktopNotice } from './desktop/desktopNoticeOffer';
import { notificationsHubTarget } from './notificationsHubTarget';
import { useNotificationStore } from './notificationStore';

export function installNotifications(): void {
  const store = useNotificationStore;
  registerHubTargets({ notifications: notificationsHubTarget(store, offerDesktopNotice) });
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
  registerLogoutReset('notifications', () => store.getState().reset());
}
