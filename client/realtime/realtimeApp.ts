// The client's one hub connection and presence, built from the session, the stores and the host.
// Everything else in the client reaches the hub through the operations exported here.
import { conversationApi, messageApi, serverApi, userApi } from '../account/api';
import type { MessagePage } from '../account/records';
import { getAccessToken, refreshSession, useAuthStore, currentUserId } from '../account/session';
import { storedAccessToken } from '../account/session/tokenStorage';
import { hubUrl } from '../foundation/config/endpoints';
import { t } from '../foundation/i18n';
import { useToastStore } from '../shell/toasts/toastStore';
import { catchUpAfterResume } from './catchUp/resumeCatchUp';
import { createSignalRConnection } from './connection/hubConnection';
import { createHubManager } from './connection/hubManager';
import { browserClock } from './connection/pingLoop';
import { registerHubEvents } from './events/registerHubEvents';
import { createPresenceActions } from './presence/presenceActions';
import { usePresenceStore } from './presence/presenceStore';
import { useRealtimeStore } from './realtimeStore';
import { announceStatusQuietly, hubReloads } from './serviceReads';
import { hubTargets } from './targets/hubTargetRegistry';
import { createIncomingTyping } from './typing/incomingTyping';

const warn = (message: string, error?: unknown) => console.warn(message, error);

const pageSlice = <M>(page: MessagePage<M>) => ({ messages: page.messages ?? [], hasMore: page.hasMore === true });

export const incomingTyping = createIncomingTyping(useRealtimeStore.getState(), browserClock);

export const presence = createPresenceActions({
  presence: () => usePresenceStore.getState(),
  hubStatus: () => useRealtimeStore.getState().status,
  isSignedIn: () => useAuthStore.getState().isAuthenticated,
  currentUserId,
  updateUser: (partial) => useAuthStore.getState().updateUser(partial),
  updateMemberStatus: (userId, status) => hubTargets().servers?.updateMemberStatus(userId, status),
  updateMe: (body) => userApi.updateMe(body),
  announceQuietly: announceStatusQuietly,
  notifyError: () => void useToastStore.getState().error(t('presence.error.updateFailed')),
});

export const hub = createHubManager({
  hubUrl,
  createConnection: createSignalRConnection,
  session: {
    getAccessToken: (minValiditySeconds) => getAccessToken({ minValiditySeconds }),
    refreshSession: async () => (await refreshSession({ restartRealtime: false })) !== null,
    hasStoredAccessToken: () => storedAccessToken() !== null,
  },
  effects: {
    registerEvents: (connection) =>
      registerHubEvents(connection, {
        targets: hubTargets,
        subscriptions: {
          leaveChannel: (channelId) => hub.leaveChannel(channelId),
          leaveServer: (serverId) => hub.leaveServer(serverId),
        },
        typing: incomingTyping,
        reloads: hubReloads,
        translate: t,
        warn,
        nowIso: () => new Date().toISOString(),
      }),
    publishPresence: () => void presence.publishPresence(),
    showOwnMemberStatus: (kind) => presence.showOwnMemberStatus(kind),
    resumed: () =>
      void catchUpAfterResume({
        onScreen: () => {
          const subscriptions = hub.subscriptions();
          return {
            channelId: subscriptions.desiredChannelId,
            conversationId: subscriptions.desiredConversationId,
            serverId: hubTargets().servers?.activeServerId() ?? null,
          };
        },
        channelPage: (channelId, before) => messageApi.getMessages(channelId, { before }).then(pageSlice),
        conversationPage: (conversationId, before) =>
          conversationApi.getMessages(conversationId, { before }).then(pageSlice),
        channelMessages: () => hubTargets().messages,
        conversationMessages: () => hubTargets().conversations,
        reloadReadStates: async (serverId) => {
          const snapshots = await serverApi.getChannelReadStates(serverId);
          const textChannelIds = (hubTargets().servers?.channelsOf(serverId) ?? [])
            .filter((channel) => channel.type === 'text')
            .map((channel) => channel.id);
          hubTargets().readState?.applyServerSnapshots(textChannelIds, snapshots);
        },
        warn,
      }),
  },
  status: {
    setStatus: (status) => useRealtimeStore.getState().setStatus(status),
    setLatency: (latencyMs) => useRealtimeStore.getState().setLatency(latencyMs),
  },
  clock: browserClock,
  warn,
});
