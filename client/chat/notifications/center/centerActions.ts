// What the notification centre does: read one or all, and open an entry's source. Reads change the
// local copy at once and tell the service without waiting; a failed request is ignored.
import type { StoreApi } from 'zustand';
import type { ConversationSummary } from '../../../account/records';
import type { ClientNotification } from '../../../account/records/notifications';
import type { WorkspaceStore } from '../../../foundation/app/workspaceStore';
import type { ConversationStore } from '../../conversations/conversationStore';
import type { ChannelMessageStore } from '../../messages/channelMessageStore';
import type { Channel } from '../../servers/serverRecords';
import type { ServerStore } from '../../servers/serverStore';
import type { NotificationStore } from '../notificationStore';

export interface CenterDeps {
  notifications: StoreApi<NotificationStore>;
  workspace: StoreApi<WorkspaceStore>;
  servers: StoreApi<ServerStore>;
  conversations: StoreApi<ConversationStore>;
  channelMessages: StoreApi<ChannelMessageStore>;
  markAsRead(ids: string[]): Promise<void>;
  markAllAsRead(): Promise<void>;
  getConversation(conversationId: string): Promise<ConversationSummary>;
  /** Shows the server and loads its structure; rejects when the load fails. */
  openServer(serverId: string): Promise<void>;
  selectChannel(channel: Pick<Channel, 'id' | 'type'>): void;
}

export function markOneRead(notification: ClientNotification, deps: CenterDeps): void {
  if (notification.isRead) return;
  deps.notifications.getState().markNotificationAsRead(notification.id);
  void deps.markAsRead([notification.id]).catch(() => undefined);
}

export function markAllRead(deps: CenterDeps): void {
  deps.notifications.getState().markAllNotificationsAsRead();
  void deps.markAllAsRead().catch(() => undefined);
}

function firstTextChannel(channels: readonly Channel[]): Channel | undefined {
  return [...channels].filter((channel) => channel.type === 'text').sort((a, b) => a.position - b.position)[0];
}

/** Reads the entry, then shows its conversation or its server channel with a jump to the message. */
export async function openEntry(notification: ClientNotification, deps: CenterDeps): Promise<void> {
  markOneRead(notification, deps);
  if (notification.conversationId !== null) {
    const conversationId = notification.conversationId;
    deps.workspace.getState().setActiveWorkspace('friends');
    deps.workspace.getState().setSelectedConversationId(conversationId);
    try {
      deps.conversations.getState().upsertConversationSummary(await deps.getConversation(conversationId));
    } catch {
      // The conversation stays selected; its window reports what it cannot load.
    }
    return;
  }
  const serverId = notification.serverId;
  // A server the user has left opens nothing.
  if (serverId === null || !deps.servers.getState().servers.some((server) => server.id === serverId)) return;
  const workspace = deps.workspace.getState();
  if (workspace.activeWorkspace !== 'server' || deps.servers.getState().activeServerId !== serverId) {
    try {
      await deps.openServer(serverId);
    } catch {
      return;
    }
  }
  const channels = deps.servers.getState().channels[serverId] ?? [];
  const channel = channels.find((item) => item.id === notification.channelId) ?? firstTextChannel(channels);
  if (channel === undefined) return;
  if (notification.messageId !== null) {
    deps.channelMessages
      .getState()
      .queueJumpTarget({ serverId, channelId: channel.id, messageId: notification.messageId, source: 'notification' });
  }
  deps.selectChannel(channel);
}
