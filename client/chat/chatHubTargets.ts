// The message, read-state and conversation stores as hub events see them; `installChat` registers them.
import { useConversationStore } from './conversations/conversationStore';
import { useChannelMessageStore } from './messages/channelMessageStore';
import { holdsMessage } from './messages/messageList';
import { useReadStateStore } from './messages/readStateStore';
import type { ConversationSummary } from '../account/records';
import type { ChannelMessagesTarget, ConversationsTarget, ReadStateTarget } from '../realtime';

export function channelMessagesTarget(store = useChannelMessageStore): ChannelMessagesTarget {
  const state = () => store.getState();
  return {
    hasMessage: (channelId, messageId) => holdsMessage(state().messages[channelId], messageId),
    holdsMessages: (channelId) => (state().messages[channelId]?.length ?? 0) > 0,
    appendMessage: (message) => state().appendMessage(message),
    replaceMessages: (channelId, messages, hasMore) =>
      state().setMessages(channelId, [...messages], hasMore, messages[0]?.id ?? null),
    updateMessage: (message) => state().updateMessage(message),
    setMessageReactions: (channelId, messageId, reactions) =>
      state().setMessageReactions(channelId, messageId, reactions),
    deleteMessage: (channelId, messageId) => state().deleteMessage(channelId, messageId),
    updateAuthorProfile: (userId, patch) => state().updateAuthorProfile(userId, patch),
  };
}

export function readStateTarget(store = useReadStateStore): ReadStateTarget {
  const state = () => store.getState();
  return {
    viewport: () => ({ channelId: state().viewportChannelId, atBottom: state().viewportAtBottom }),
    incrementFromMessage: (channelId, messageId, createdAt) =>
      state().incrementFromMessage(channelId, messageId, createdAt),
    applyServerSnapshots: (textChannelIds, snapshots) => state().setServerSnapshots(textChannelIds, snapshots),
  };
}

/** Conversation summaries arrive with the conversation list area; until then only messages are kept. */
type SummaryOperations = Partial<{ upsertConversationSummary(summary: ConversationSummary): void }>;

export function conversationsTarget(store = useConversationStore): ConversationsTarget {
  const state = () => store.getState();
  return {
    activeConversationId: () => state().activeConversationId,
    hasMessage: (conversationId, messageId) => holdsMessage(state().messages[conversationId], messageId),
    holdsMessages: (conversationId) => (state().messages[conversationId]?.length ?? 0) > 0,
    appendMessage: (message) => state().appendMessage(message),
    replaceMessages: (conversationId, messages, hasMore) =>
      state().setMessages(conversationId, [...messages], hasMore, messages[0]?.id ?? null),
    updateMessage: (message) => state().updateMessage(message),
    setMessageReactions: (conversationId, messageId, reactions) =>
      state().setConversationMessageReactions(conversationId, messageId, reactions),
    deleteMessage: (conversationId, messageId) => state().deleteMessage(conversationId, messageId),
    upsertConversationSummary: (summary) => (state() as SummaryOperations).upsertConversationSummary?.(summary),
    updateUserProfile: (userId, patch) => state().updateUserProfile(userId, patch),
  };
}
