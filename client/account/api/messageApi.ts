// Messages in server channels, and joining a channel's voice room.
import { t } from '../../foundation/i18n';
import { api, enc, query, trimmedOrNull } from './client';
import {
  DEFAULT_CONTEXT_COUNT,
  DEFAULT_PAGE_SIZE,
  nonceField,
  previewFields,
  reactionChoice,
  type SendIdentity,
  type SendOptions,
} from './messageBodies';
import { normalizeReadState, normalizeVoiceJoinGrant, type ChannelReadState, type VoiceJoinGrant } from '../records/community';
import type {
  AttachmentReference,
  ChannelMessage,
  MessageContextPage,
  MessagePage,
  Reaction,
  ReactionChoice,
  ReactionDetails,
  UploadSession,
} from '../records/messages';
import { normalizePinnedMessages, normalizeSearchPage, type SearchPage } from '../records/searchResults';
import type { UploadRequest } from './serverApi';

const ch = (channelId: string) => `/channels/${enc(channelId)}`;
const m = (channelId: string, messageId: string) => `${ch(channelId)}/messages/${enc(messageId)}`;

export interface ChannelSend extends SendOptions, SendIdentity {
  content: string;
  replyToMessageId?: string | null;
  attachments?: AttachmentReference[];
}

export interface SearchQuery {
  q: string;
  authorId?: string | null;
  beforeMessageId?: string | null;
  limit?: number | null;
}

export const messageApi = {
  getMessages: async (
    channelId: string,
    options: { before?: string | null; limit?: number } = {},
  ): Promise<MessagePage<ChannelMessage>> =>
    (
      await api.get(`${ch(channelId)}/messages`, {
        params: query({ before: options.before, limit: options.limit ?? DEFAULT_PAGE_SIZE }),
      })
    ).data,
  getMessageContext: async (
    channelId: string,
    messageId: string,
    options: { before?: number; after?: number } = {},
  ): Promise<MessageContextPage<ChannelMessage>> =>
    (
      await api.get(`${m(channelId, messageId)}/context`, {
        params: { before: options.before ?? DEFAULT_CONTEXT_COUNT, after: options.after ?? DEFAULT_CONTEXT_COUNT },
      })
    ).data,
  createAttachmentUploadSession: async (channelId: string, upload: UploadRequest): Promise<UploadSession> =>
    (await api.post(`${ch(channelId)}/messages/attachments/upload-session`, upload)).data,
  getAttachmentAccessUrl: async (channelId: string, messageId: string, attachmentId: string): Promise<{ url: string }> =>
    (await api.get(`${m(channelId, messageId)}/attachments/${enc(attachmentId)}/access-url`)).data,
  send: async (channelId: string, message: ChannelSend): Promise<ChannelMessage> =>
    (
      await api.post(`${ch(channelId)}/messages`, {
        content: message.content,
        replyToMessageId: message.replyToMessageId ?? null,
        attachments: message.attachments ?? [],
        ...previewFields(message),
        ...nonceField(message),
      })
    ).data,
  /** A repeat with the same nonce answers again without running the command twice. */
  executeCommand: async (channelId: string, commandId: string, rawInput: string, identity: SendIdentity = {}): Promise<void> => {
    await api.post(`${ch(channelId)}/interactions/commands`, { commandId, rawInput: rawInput.trim(), ...nonceField(identity) });
  },
  edit: async (channelId: string, messageId: string, content: string, suppressLinkPreview = false): Promise<ChannelMessage> =>
    (await api.patch(m(channelId, messageId), { content, ...previewFields({ suppressLinkPreview }) })).data,
  delete: async (channelId: string, messageId: string): Promise<void> => {
    await api.delete(m(channelId, messageId));
  },
  report: async (channelId: string, messageId: string, reason?: string | null): Promise<void> => {
    await api.post(`${m(channelId, messageId)}/report`, { reason: trimmedOrNull(reason) });
  },
  clearAllReactions: async (channelId: string, messageId: string): Promise<void> => {
    await api.delete(`${m(channelId, messageId)}/reactions`);
  },
  getReactionDetails: async (channelId: string, messageId: string, choice: ReactionChoice): Promise<ReactionDetails> =>
    (await api.get(`${m(channelId, messageId)}/reactions/details`, { params: reactionChoice(choice) })).data,
  addReaction: async (channelId: string, messageId: string, choice: ReactionChoice): Promise<{ reactions: Reaction[] }> =>
    (await api.put(`${m(channelId, messageId)}/reactions/me`, reactionChoice(choice))).data,
  removeReaction: async (channelId: string, messageId: string, choice: ReactionChoice): Promise<{ reactions: Reaction[] }> =>
    (await api.delete(`${m(channelId, messageId)}/reactions/me`, { data: reactionChoice(choice) })).data,
  removeUserReaction: async (
    channelId: string,
    messageId: string,
    userId: string,
    choice: ReactionChoice,
  ): Promise<{ reactions: Reaction[] }> =>
    (await api.delete(`${m(channelId, messageId)}/reactions/users/${enc(userId)}`, { data: reactionChoice(choice) })).data,
  getReadState: async (channelId: string): Promise<ChannelReadState> =>
    normalizeReadState((await api.get(`${ch(channelId)}/read-state`)).data),
  updateReadState: async (channelId: string, lastReadMessageId: string): Promise<ChannelReadState> =>
    normalizeReadState((await api.put(`${ch(channelId)}/read-state`, { lastReadMessageId })).data),
  getPins: async (channelId: string): Promise<ChannelMessage[]> =>
    normalizePinnedMessages((await api.get(`${ch(channelId)}/pins`)).data),
  pin: async (channelId: string, messageId: string): Promise<ChannelMessage | null> =>
    (await api.put(`${m(channelId, messageId)}/pin`)).data || null,
  unpin: async (channelId: string, messageId: string): Promise<ChannelMessage | null> =>
    (await api.delete(`${m(channelId, messageId)}/pin`)).data || null,
  search: async (channelId: string, search: SearchQuery): Promise<SearchPage> =>
    normalizeSearchPage(
      (
        await api.get(`${ch(channelId)}/messages/search`, {
          params: query({
            q: search.q,
            authorId: search.authorId,
            beforeMessageId: search.beforeMessageId,
            limit: search.limit,
          }),
        })
      ).data,
      t,
    ),
};

export const channelVoiceApi = {
  join: async (channelId: string): Promise<VoiceJoinGrant> =>
    normalizeVoiceJoinGrant((await api.post(`${ch(channelId)}/voice/join`)).data ?? {}, 'channel'),
  /** Leaving is best effort: the room is left either way. */
  leave: async (channelId: string): Promise<void> => {
    try {
      await api.post(`${ch(channelId)}/voice/leave`);
    } catch {
      // Failures are ignored by design.
    }
  },
};
