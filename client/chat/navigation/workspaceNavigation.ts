// Moving the user somewhere: open a server, go home, select a channel. Any area may call these.
// Steps that belong to areas built elsewhere (voice, notifications, conversations, invites) are
// registered by those areas; until then they do nothing.
import type { StoreApi } from 'zustand';
import type { ReadStateStore } from '../messages/readStateStore';
import { refreshServer } from '../servers/serverStructure';
import type { Channel } from '../servers/serverRecords';
import type { ServerStore } from '../servers/serverStore';
import type { WorkspaceStore } from '../../foundation/app/workspaceStore';

export interface NavigationDeps {
  workspace: StoreApi<WorkspaceStore>;
  servers: StoreApi<ServerStore>;
  readState: StoreApi<ReadStateStore>;
  loadServerSnapshot(serverId: string): Promise<Channel[]>;
  joinServerGroup(serverId: string): void;
}

/** Steps and destinations owned by other areas, registered when those areas load. */
export interface NavigationHooks {
  closeWatchedScreenShare(): void;
  joinVoiceChannel(channelId: string): void;
  /** Marks the channel's notifications read, locally and with the service. */
  markChannelNotificationsRead(channelId: string): void;
  /** The newest conversation, when the user has any. */
  mostRecentConversationId(): string | null;
  openDirectMessage(userId: string): void;
  openNotificationTarget(notificationId: string): void;
  openInvite(code: string): void;
}

export interface Navigation {
  /** Shows the server and loads its structure; rejects when the load fails. */
  openServer(serverId: string): Promise<void>;
  /** Selects a server in the server workspace before its structure arrives. */
  showServer(serverId: string): void;
  openHome(): void;
  selectChannel(channel: Pick<Channel, 'id' | 'type'>): void;
  openDirectMessage(userId: string): void;
  openNotificationTarget(notificationId: string): void;
  openInvite(code: string): void;
  register(hooks: Partial<NavigationHooks>): void;
}

const NO_HOOKS: NavigationHooks = {
  closeWatchedScreenShare: () => undefined,
  joinVoiceChannel: () => undefined,
  markChannelNotificationsRead: () => undefined,
  mostRecentConversationId: () => null,
  openDirectMessage: () => undefined,
  openNotificationTarget: () => undefined,
  openInvite: () => undefined,
};

export function createNavigation(deps: NavigationDeps): Navigation {
  const hooks: NavigationHooks = { ...NO_HOOKS };

  const showServer = (serverId: string) => {
    hooks.closeWatchedScreenShare();
    deps.workspace.getState().setActiveWorkspace('server');
    deps.servers.getState().setActiveServer(serverId);
    deps.joinServerGroup(serverId);
  };

  return {
    showServer,
    openServer: async (serverId) => {
      showServer(serverId);
      await refreshServer(serverId, { servers: deps.servers, loadServerSnapshot: deps.loadServerSnapshot });
    },
    openHome: () => {
      hooks.closeWatchedScreenShare();
      const workspace = deps.workspace.getState();
      workspace.setActiveWorkspace('friends');
      if (workspace.selectedConversationId !== null || workspace.selectedDirectContact !== null) return;
      const newest = hooks.mostRecentConversationId();
      if (newest) workspace.setSelectedConversationId(newest);
    },
    selectChannel: (channel) => {
      const servers = deps.servers.getState();
      if (channel.type === 'voice') {
        servers.setActiveChannel(channel.id);
        hooks.joinVoiceChannel(channel.id);
        return;
      }
      deps.readState.getState().clearCount(channel.id);
      hooks.markChannelNotificationsRead(channel.id);
      servers.setActiveTextChannel(channel.id);
      servers.setActiveChannel(channel.id);
    },
    openDirectMessage: (userId) => hooks.openDirectMessage(userId),
    openNotificationTarget: (notificationId) => hooks.openNotificationTarget(notificationId),
    openInvite: (code) => hooks.openInvite(code),
    register: (next) => {
      Object.assign(hooks, next);
    },
  };
}
