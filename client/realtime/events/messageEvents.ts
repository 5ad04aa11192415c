// Channel and conversation message events: history merges by id, and a new channel message
// counts as unread unless the user wrote it or is reading the end of that channel.
import { asPayload, idField, readChannelMessage, readConversationMessage, readReactions } from './hubPayloads';
import type { HubEventHandler } from './hubEventContext';

export const onNewMessage: HubEventHandler = (context, payload) => {
  const message = readChannelMessage(payload);
  const { messages, readState, auth } = context.targets();
  if (!message || !messages) return;
  const repeated = messages.hasMessage(message.channelId, message.id);
  messages.appendMessage(message);
  // A repeated delivery is the same message, not a second unread one.
  if (repeated || message.authorId === auth.currentUserId() || !readState) return;
  const viewport = readState.viewport();
  if (viewport.channelId === message.channelId && viewport.atBottom) return;
  readState.incrementFromMessage(message.channelId, message.id, message.createdAt);
};

export const onMessageUpdated: HubEventHandler = (context, payload) => {
  const message = readChannelMessage(payload);
  if (message) context.targets().messages?.updateMessage(message);
};

export const onMessageReactionUpdated: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const channelId = idField(event, 'channelId');
  const messageId = idField(event, 'messageId');
  const reactions = readReactions(event);
  if (channelId && messageId && reactions)
    context.targets().messages?.setMessageReactions(channelId, messageId, reactions);
};

export const onMessageDeleted: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const channelId = idField(event, 'channelId');
  const messageId = idField(event, 'messageId');
  if (channelId && messageId) context.targets().messages?.deleteMessage(channelId, messageId);
};

export const onConversationMessageCreated: HubEventHandler = (context, payload) => {
  const message = readConversationMessage(payload);
  if (message) context.targets().conversations?.appendMessage(message);
};

export const onConversationMessageUpdated: HubEventHandler = (context, payload) => {
  const message = readConversationMessage(payload);
  if (message) context.targets().conversations?.updateMessage(message);
};

export const onConversationMessageReactionUpdated: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const conversationId = idField(event, 'conversationId');
  const messageId = idField(event, 'messageId');
  const reactions = readReactions(event);
  if (conversationId && messageId && reactions) {
    context.targets().conversations?.setMessageReactions(conversationId, messageId, reactions);
  }
};

export const onConversationMessageDeleted: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const conversationId = idField(event, 'conversationId');
  const messageId = idField(event, 'messageId');
  if (conversationId && messageId) context.targets().conversations?.deleteMessage(conversationId, messageId);
};
