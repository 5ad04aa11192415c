// Message actions of a server text channel: the channel routes and the channel message store.
import { messageApi, serverApi } from '../../account/api';
import type { ChannelMessage } from '../messages/messageRecords';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import { usePinsPanelStore } from '../pins/pinsPanelStore';
import { reactionsFrom, type MessageActionScope } from './messageActionScope';

const scopes = new Map<string, MessageActionScope>();

function isChannelMessage(message: unknown): message is ChannelMessage {
  return typeof message === 'object' && message !== null && typeof (message as ChannelMessage).id === 'string';
}

function createChannelScope(serverId: string, channelId: string): MessageActionScope {
  const store = () => useChannelMessageStore.getState();
  return {
    key: `channel:${channelId}`,
    supportsModeration: true,
    emojiSourceKey: `server:${serverId}`,
    edit: async (messageId, content) => {
      const answer: unknown = await messageApi.edit(channelId, messageId, content);
      return isChannelMessage(answer) ? answer : null;
    },
    remove: (messageId) => messageApi.delete(channelId, messageId),
    report: (messageId, reason) => messageApi.report(channelId, messageId, reason),
    setPinned: async (messageId, pinned) =>
      pinned ? messageApi.pin(channelId, messageId) : messageApi.unpin(channelId, messageId),
    addReaction: async (messageId, choice) => reactionsFrom(await messageApi.addReaction(channelId, messageId, choice)),
    removeReaction: async (messageId, choice) =>
      reactionsFrom(await messageApi.removeReaction(channelId, messageId, choice)),
    reactionDetails: (messageId, choice) => messageApi.getReactionDetails(channelId, messageId, choice),
    removeUserReaction: async (messageId, userId, choice) =>
      reactionsFrom(await messageApi.removeUserReaction(channelId, messageId, userId, choice)),
    clearAllReactions: (messageId) => messageApi.clearAllReactions(channelId, messageId),
    loadEmoji: () => serverApi.getEmojis(serverId),
    find: (messageId) => store().messages[channelId]?.find((message) => message.id === messageId) ?? null,
    subscribe: (listener) => useChannelMessageStore.subscribe(listener),
    storeMessage: (message) => {
      if ('channelId' in message) store().updateMessage(message);
    },
    dropMessage: (messageId) => store().deleteMessage(channelId, messageId),
    storeReactions: (messageId, reactions) => store().setMessageReactions(channelId, messageId, reactions),
    afterPinChange: () => usePinsPanelStore.getState().reloadIfShowing(channelId),
  };
}

/** One scope object per channel, so rows can compare it by identity. */
export function channelActionScope(serverId: string, channelId: string): MessageActionScope {
  const key = `${serverId}/${channelId}`;
  let scope = scopes.get(key);
  if (!scope) {
    scope = createChannelScope(serverId, channelId);
    scopes.set(key, scope);
  }
  return scope;
}
