// A click on a desktop notification brings the window forward and opens what it was about: the
// conversation, or the server's channel with a jump to the message. Opening it this way does not
// mark it read; the channel or conversation view does that as usual.
import type { StoreApi } from 'zustand';
import type { ConversationSummary } from '../../../account/records';
import type { WorkspaceStore } from '../../../foundation/app/workspaceStore';
import type { ConversationStore } from '../../conversations/conversationStore';
import type { ChannelMessageStore } from '../../messages/channelMessageStore';
import type { Channel, Server } from '../../servers/serverRecords';
import type { ServerStore } from '../../servers/serverStore';

export interface NoticeClick {
  notificationId: string;
  friendshipId: string | null;
  serverId: string | null;
  channelId: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationMessageId: string | null;
}

const idOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** The ids a notification was shown with; null for anything that is not one of ours. */
export function parseNoticeClick(extra: unknown): NoticeClick | null {
  if (typeof extra !== 'object' || extra === null) return null;
  const payload = extra as Record<string, unknown>;
  if (payload.kind !== 'notification' || typeof payload.notificationId !== 'string') return null;
  return {
    notificationId: payload.notificationId,
    friendshipId: idOrNull(payload.friendshipId),
    serverId: idOrNull(payload.serverId),
    channelId: idOrNull(payload.channelId),
    messageId: idOrNull(payload.messageId),
    conversationId: idOrNull(payload.conversationId),
    conversationMessageId: idOrNull(payload.conversationMessageId),
  };
}

export interface NoticeClickDeps {
  workspace: StoreApi<WorkspaceStore>;
  servers: StoreApi<ServerStore>;
  conversations: StoreApi<ConversationStore>;
  channelMessages: StoreApi<ChannelMessageStore>;
  getConversation(conversationId: string): Promise<ConversationSummary>;
  getServers(): Promise<Server[]>;
  /** Makes the server active, joins its hub group and loads its structure. */
  openServer(serverId: string): Promise<void>;
}

async function openConversation(conversationId: string, deps: NoticeClickDeps): Promise<void> {
  deps.workspace.getState().setActiveWorkspace('friends');
  let summary: ConversationSummary;
  try {
    summary = await deps.getConversation(conversationId);
  } catch {
    return;
  }
  deps.conversations.getState().upsertConversationSummary(summary);
  deps.workspace.getState().setSelectedConversationId(conversationId);
}

function firstTextChannel(channels: readonly Channel[]): Channel | undefined {
  return [...channels].filter((channel) => channel.type === 'text').sort((a, b) => a.position - b.position)[0];
}

async function openServerChannel(click: NoticeClick & { serverId: string }, deps: NoticeClickDeps): Promise<void> {
  const messages = deps.channelMessages.getState();
  const abandonJump = () => {
    deps.channelMessages.getState().clearPendingJumpTarget();
    deps.channelMessages.getState().setJumpLoading(false);
  };
  deps.workspace.getState().setActiveWorkspace('server');
  if (click.channelId !== null && click.messageId !== null) {
    messages.queueJumpTarget({
      serverId: click.serverId,
      channelId: click.channelId,
      messageId: click.messageId,
      source: 'notification',
    });
  }
  try {
    if (!deps.servers.getState().servers.some((server) => server.id === click.serverId)) {
      deps.servers.getState().setServers(await deps.getServers());
    }
    await deps.openServer(click.serverId);
    const channels = deps.servers.getState().channels[click.serverId] ?? [];
    const channel = channels.find((item) => item.id === click.channelId) ?? firstTextChannel(channels);
    if (channel === undefined) {
      abandonJump();
      return;
    }
    const servers = deps.servers.getState();
    if (channel.type === 'text') servers.setActiveTextChannel(channel.id);
    servers.setActiveChannel(channel.id);
  } catch {
    abandonJump();
  }
}

/** Friend notifications carry neither a conversation nor a server and open nothing. */
export async function openNoticeSource(click: NoticeClick, deps: NoticeClickDeps): Promise<void> {
  if (click.conversationId !== null) return openConversation(click.conversationId, deps);
  if (click.serverId !== null) return openServerChannel({ ...click, serverId: click.serverId }, deps);
}
