// The real-time hub as the rest of the client uses it: connection operations, group
// subscriptions, typing, presence, and the views that show them.
import { logout, registerLogoutReset, registerRealtimeControl, useAuthStore } from '../account/session';
import { isInsideHost, onTrayAction, syncTrayMenuState } from '../foundation/host';
import { registerRootEffect, registerSignedInEffect } from '../foundation/app/rootHooks';
import { registerWorkspaceHooks } from '../account/workspace/workspaceStartup';
import { watchBrowserNetwork } from './connection/networkWatch';
import { usePresenceStore } from './presence/presenceStore';
import { startTrayBridge } from './presence/trayBridge';
import { hub, incomingTyping, presence } from './realtimeApp';
import { useRealtimeStore } from './realtimeStore';

export const startSignalR = () => hub.startSignalR();
export const stopSignalR = () => hub.stopSignalR();
export const restartSignalR = () => hub.restartSignalR();
export const joinServer = (serverId: string) => hub.joinServer(serverId);
export const leaveServer = (serverId: string) => hub.leaveServer(serverId);
export const joinChannel = (channelId: string) => hub.joinChannel(channelId);
export const leaveChannel = (channelId: string) => hub.leaveChannel(channelId);
export const joinConversation = (conversationId: string) => hub.joinConversation(conversationId);
export const leaveConversation = (conversationId: string) => hub.leaveConversation(conversationId);
export const sendTyping = (channelId: string) => hub.sendTyping(channelId);
export const sendConversationTyping = (conversationId: string) => hub.sendConversationTyping(conversationId);

export const applyPresencePreference = presence.applyPresencePreference;
export const publishPresence = presence.publishPresence;

export { useRealtimeStore, type HubStatus, type TypingEntry } from './realtimeStore';
export { usePresenceStore } from './presence/presenceStore';
export {
  PRESENCE_COLOURS,
  PRESENCE_LABEL_KEYS,
  PRESENCE_VALUES,
  normalisePresence,
  ownShownStatus,
  type PresenceValue,
} from './presence/presenceValues';
export { StatusControl } from './presence/StatusControl';
export { LatencyIndicator } from './latency/LatencyIndicator';
export { useTypingAnnouncer, TYPING_ANNOUNCE_INTERVAL_MS } from './typing/typingAnnouncer';
export { registerHubTargets } from './targets/hubTargetRegistry';
export type * from './events/hubEventTargets';

function startTrayMirror(): () => void {
  return startTrayBridge({
    insideHost: isInsideHost,
    syncTrayMenuState,
    onTrayAction,
    snapshot: () => ({
      isAuthenticated: useAuthStore.getState().isAuthenticated,
      preference: usePresenceStore.getState().preference,
    }),
    subscribe: (listener) => {
      const stopAuth = useAuthStore.subscribe(listener);
      const stopPresence = usePresenceStore.subscribe(listener);
      return () => {
        stopAuth();
        stopPresence();
      };
    },
    applyPresencePreference: (value) => void applyPresencePreference(value),
    logout: () => void logout(),
    warn: (message, error) => console.warn(message, error),
  });
}

/**
 * Plugs the hub into the session (sign-out and token refresh reach it), the workspace's start-up
 * and close, the stores it resets at sign-out, and the host's tray. Runs once, before the client root renders.
 */
export function installRealtime(): void {
  registerRealtimeControl({ stop: stopSignalR, restart: restartSignalR });
  registerLogoutReset('realtime', () => {
    incomingTyping.cancelAll();
    useRealtimeStore.getState().reset();
  });
  registerLogoutReset('presence', () => usePresenceStore.getState().reset());
  registerWorkspaceHooks({
    startHub: startSignalR,
    stopHub: stopSignalR,
    // The server area replaces this with its own selection, which also joins the server's group.
    selectServer: (server) => void joinServer(server.id),
  });
  registerRootEffect('tray-bridge', startTrayMirror);
  registerSignedInEffect('browser-network', () =>
    watchBrowserNetwork({
      events: window,
      isOnline: () => navigator.onLine,
      hubStatus: () => useRealtimeStore.getState().status,
      setBrowserOffline: (offline) => useRealtimeStore.getState().setBrowserOffline(offline),
      restartHub: () => void restartSignalR(),
    }),
  );
}
