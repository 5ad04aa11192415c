// A new channel message from the hub: it joins the channel's history and, unless the user wrote
// it or is looking at the end of that channel, counts as unread.
import type { StoreApi } from 'zustand';
import type { ChannelMessageStore } from './channelMessageStore';
import type { ChannelMessage } from './messageRecords';
import type { ReadStateStore } from './readStateStore';

export interface LiveMessageDeps {
  currentUserId: string | null;
  messages: StoreApi<ChannelMessageStore>;
  readState: StoreApi<ReadStateStore>;
}

export function receiveChannelMessage(message: ChannelMessage, deps: LiveMessageDeps): void {
  const messages = deps.messages.getState();
  const alreadyLoaded = messages.messages[message.channelId]?.some((existing) => existing.id === message.id) ?? false;
  messages.appendMessage(message);
  // A repeated delivery of the same message is one message, not two unread ones.
  if (alreadyLoaded || message.authorId === deps.currentUserId) return;
  const readState = deps.readState.getState();
  const onScreenAtEnd = readState.viewportChannelId === message.channelId && readState.viewportAtBottom;
  if (!onScreenAtEnd) readState.incrementFromMessage(message.channelId, message.id, message.createdAt);
}
