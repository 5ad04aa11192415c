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
import { normalizeVoiceJoinGrant, type VoiceJoinGrant, type VoiceParticipantRecord } from '../records/community';
import type {
  ConversationMessage,
  MessageContextPage,
  MessagePage,
  Reaction,
  ReactionChoice,
  ReactionDetails,
} from '../records/messages';
import type { ConversationSummary } from '../records/social';

const c = (conversationId: string) => `/conversations/${enc(conversationId)}`;
const m = (conversationId: string, messageId: string) => `${c(conversationId)}/messages/${enc(messageId)}`;
const optionalName = (name?: string | null) => (name && name.trim() !== '' ? { name } : {});

export const conversationApi = {
  getAll: async (): Promise<ConversationSummary[]> => (await api.get('/conversations')).data,
  getConversation: async (conversationId: string): Promise<ConversationSummary> =>
    (await api.get(c(conversationId))).data,
  createDirectConversation: async (userId: string): Promise<ConversationSummary> =>
    (await api.post(`/conversations/direct/${enc(userId)}`)).data,
  createGroupConversation: async (memberUserIds: string[], name?: string | null): Promise<ConversationSummary> =>
    (await api.post('/conversations/group', { memberUserIds, ...optionalName(name) })).data,
  addMembers: async (conversationId: string, userIds: string[], name?: string | null): Promise<ConversationSummary> =>
    (await api.post(`${c(conversationId)}/members`, { userIds, ...optionalName(name) })).data,
  updateConversation: async (conversationId: string, name: string): Promise<ConversationSummary> =>
    (await api.patch(c(conversationId), { name })).data,

  getMessages: async (
    conversationId: string,
    options: { before?: string | null; limit?: number } = {},
  ): Promise<MessagePage<ConversationMessage>> =>
    (
      await api.get(`${c(conversationId)}/messages`, {
        params: query({ before: options.before, limit: options.limit ?? DEFAULT_PAGE_SIZE }),
      })
    ).data,
  getMessageContext: async (
    conversationId: string,
    messageId: string,
    options: { before?: number; after?: number } = {},
  ): Promise<MessageContextPage<ConversationMessage>> =>
    (
      await api.get(`${m(conversationId, messageId)}/context`, {
        params: { before: options.before ?? DEFAULT_CONTEXT_COUNT, after: options.after ?? DEFAULT_CONTEXT_COUNT },
      })
    ).data,
  sendMessage: async (
    conversationId: string,
    content: string,
    options: SendOptions & SendIdentity & { replyToMessageId?: string | null } = {},
  ): Promise<ConversationMessage> =>
    (
      await api.post(`${c(conversationId)}/messages`, {
        content,
        ...(options.replyToMessageId ? { replyToMessageId: options.replyToMessageId } : {}),
        ...previewFields(options),
        ...nonceField(options),
      })
    ).data,
  editMessage: async (
    conversationId: string,
    messageId: string,
    content: string,
    suppressLinkPreview = false,
  ): Promise<ConversationMessage> =>
    (await api.patch(m(conversationId, messageId), { content, ...previewFields({ suppressLinkPreview }) })).data,
  deleteMessage: async (conversationId: string, messageId: string): Promise<void> => {
    await api.delete(m(conversationId, messageId));
  },
  reportMessage: async (conversationId: string, messageId: string, reason?: string | null): Promise<void> => {
    await api.post(`${m(conversationId, messageId)}/report`, { reason: trimmedOrNull(reason) });
  },
  clearAllReactions: async (conversationId: string, messageId: string): Promise<void> => {
    await api.delete(`${m(conversationId, messageId)}/reactions`);
  },
  getReactionDetails: async (
    conversationId: string,
    messageId: string,
    choice: ReactionChoice,
  ): Promise<ReactionDetails> =>
    (await api.get(`${m(conversationId, messageId)}/reactions/details`, { params: reactionChoice(choice) })).data,
  addReaction: async (
    conversationId: string,
    messageId: string,
    choice: ReactionChoice,
  ): Promise<{ reactions: Reaction[] }> =>
    (await api.put(`${m(conversationId, messageId)}/reactions/me`, reactionChoice(choice))).data,
  removeReaction: async (
    conversationId: string,
    messageId: string,
    choice: ReactionChoice,
  ): Promise<{ reactions: Reaction[] }> =>
    (await api.delete(`${m(conversationId, messageId)}/reactions/me`, { data: reactionChoice(choice) })).data,

  joinVoice: async (conversationId: string): Promise<VoiceJoinGrant> =>
    normalizeVoiceJoinGrant((await api.post(`${c(conversationId)}/voice/join`)).data ?? {}, 'conversation'),
  leaveVoice: async (conversationId: string): Promise<void> => {
    await api.post(`${c(conversationId)}/voice/leave`);
  },
  getVoiceParticipants: async (conversationId: string): Promise<VoiceParticipantRecord[]> =>
    (await api.get(`${c(conversationId)}/voice/participants`)).data,
  pingVoice: async (conversationId: string): Promise<void> => {
    await api.post(`${c(conversationId)}/voice/ping`);
  },
};
