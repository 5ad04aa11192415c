// Which hub groups the user wants and which the current connection has joined. The pass that
// brings the two in line is the only code that sends join and leave invocations.
import type { HubConnectionLike } from './hubConnection';

export interface Subscriptions {
  desiredServerIds: Set<string>;
  joinedServerIds: Set<string>;
  desiredChannelId: string | null;
  joinedChannelId: string | null;
  desiredConversationId: string | null;
  joinedConversationId: string | null;
  /**
   * Bumped whenever the joined sets are emptied (new connection, reconnect, teardown). A pass
   * begun before that stops at its next step instead of recording joins of a connection that is
   * gone.
   */
  epoch: number;
}

export function emptySubscriptions(): Subscriptions {
  return {
    desiredServerIds: new Set(),
    joinedServerIds: new Set(),
    desiredChannelId: null,
    joinedChannelId: null,
    desiredConversationId: null,
    joinedConversationId: null,
    epoch: 0,
  };
}

export function forgetJoined(subscriptions: Subscriptions): void {
  subscriptions.joinedServerIds = new Set();
  subscriptions.joinedChannelId = null;
  subscriptions.joinedConversationId = null;
  subscriptions.epoch += 1;
}

export function forgetDesired(subscriptions: Subscriptions): void {
  subscriptions.desiredServerIds = new Set();
  subscriptions.desiredChannelId = null;
  subscriptions.desiredConversationId = null;
}

/**
 * Leaves what is no longer wanted before joining what is, each invocation awaited in order:
 * channel, conversation, servers out; servers, channel, conversation in. A failing invocation
 * stops the pass and reaches the caller.
 */
export async function alignSubscriptions(connection: HubConnectionLike, subs: Subscriptions): Promise<void> {
  const epoch = subs.epoch;
  const stale = () => subs.epoch !== epoch;

  if (subs.joinedChannelId !== null && subs.joinedChannelId !== subs.desiredChannelId) {
    await connection.invoke('LeaveChannel', subs.joinedChannelId);
    if (stale()) return;
    subs.joinedChannelId = null;
  }
  if (subs.joinedConversationId !== null && subs.joinedConversationId !== subs.desiredConversationId) {
    await connection.invoke('LeaveConversation', subs.joinedConversationId);
    if (stale()) return;
    subs.joinedConversationId = null;
  }
  for (const serverId of [...subs.joinedServerIds]) {
    if (subs.desiredServerIds.has(serverId)) continue;
    await connection.invoke('LeaveServer', serverId);
    if (stale()) return;
    subs.joinedServerIds.delete(serverId);
  }
  for (const serverId of [...subs.desiredServerIds]) {
    if (subs.joinedServerIds.has(serverId)) continue;
    await connection.invoke('JoinServer', serverId);
    if (stale()) return;
    subs.joinedServerIds.add(serverId);
  }
  const channelId = subs.desiredChannelId;
  if (channelId !== null && channelId !== subs.joinedChannelId) {
    await connection.invoke('JoinChannel', channelId);
    if (stale()) return;
    subs.joinedChannelId = channelId;
  }
  const conversationId = subs.desiredConversationId;
  if (conversationId !== null && conversationId !== subs.joinedConversationId) {
    await connection.invoke('JoinConversation', conversationId);
    if (stale()) return;
    subs.joinedConversationId = conversationId;
  }
}
