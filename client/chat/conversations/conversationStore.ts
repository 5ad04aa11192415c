// Direct and group conversation history (the message half of the conversation store) and the
// conversation last opened in the friends workspace. Messages the user sends are appended from
// the send answer; the hub's copy of the same message is then ignored by id.
import { create } from 'zustand';
import {
  appendLive,
  emptyHistory,
  patchAuthor,
  prependOlderPage,
  removeMessage,
  replaceMessage,
  setPage,
  setReactions,
  setScopeLoading,
  type MessageHistoryState,
} from '../messages/messageHistory';
import { patchMessageAuthor } from '../messages/messageList';
import type { AuthorProfilePatch, ConversationMessage, MessageReaction } from '../messages/messageRecords';
import type { ConversationSummary } from '../../account/records';

export interface ConversationMessageState extends MessageHistoryState<ConversationMessage> {
  activeConversationId: string | null;
  /** The summaries of conversations opened or pushed so far, by id. */
  summaries: Readonly<Record<string, ConversationSummary>>;
}

export interface ConversationMessageOperations {
  setMessages(
    conversationId: string,
    messages: ConversationMessage[],
    hasMore: boolean,
    oldestId?: string | null,
  ): void;
  prependMessages(
    conversationId: string,
    messages: ConversationMessage[],
    hasMore: boolean,
    oldestId?: string | null,
  ): void;
  appendMessage(message: ConversationMessage): void;
  updateMessage(message: ConversationMessage): void;
  deleteMessage(conversationId: string, messageId: string): void;
  setConversationMessageReactions(conversationId: string, messageId: string, reactions: MessageReaction[]): void;
  setLoading(conversationId: string, loading: boolean): void;
  setActiveConversation(conversationId: string | null): void;
  updateUserProfile(userId: string, patch: AuthorProfilePatch): void;
  upsertConversationSummary(summary: ConversationSummary): void;
  /** Replaces every summary (the start-up list). */
  setConversationSummaries(summaries: ConversationSummary[]): void;
  reset(): void;
}

export type ConversationStore = ConversationMessageState & ConversationMessageOperations;

function initialState(): ConversationMessageState {
  return { ...emptyHistory<ConversationMessage>(), activeConversationId: null, summaries: {} };
}

/** A profile change reaches the member lists and last messages of the summaries too. */
function patchSummaryMembers(
  summaries: ConversationMessageState['summaries'],
  userId: string,
  patch: AuthorProfilePatch,
): ConversationMessageState['summaries'] {
  let changed = false;
  const next: Record<string, ConversationSummary> = {};
  for (const [id, summary] of Object.entries(summaries)) {
    const touches = summary.members.some((member) => member.userId === userId);
    const lastMessage = summary.lastMessage
      ? patchMessageAuthor(summary.lastMessage, userId, patch)
      : summary.lastMessage;
    if (!touches && lastMessage === summary.lastMessage) {
      next[id] = summary;
      continue;
    }
    changed = true;
    next[id] = {
      ...summary,
      lastMessage,
      members: summary.members.map((member) =>
        member.userId === userId
          ? {
              ...member,
              displayName: patch.displayName,
              avatarUrl: patch.avatarUrl ?? null,
              ...(patch.username ? { username: patch.username } : {}),
            }
          : member,
      ),
    };
  }
  return changed ? next : summaries;
}

export function createConversationStore() {
  return create<ConversationStore>()((set) => ({
    ...initialState(),

    setMessages: (conversationId, messages, hasMore, oldestId) =>
      set((state) => setPage(state, conversationId, messages, hasMore, oldestId)),
    prependMessages: (conversationId, messages, hasMore, oldestId) =>
      set((state) => prependOlderPage(state, conversationId, messages, hasMore, oldestId)),
    appendMessage: (message) => set((state) => appendLive(state, message.conversationId, message)),
    updateMessage: (message) => set((state) => replaceMessage(state, message.conversationId, message)),
    deleteMessage: (conversationId, messageId) => set((state) => removeMessage(state, conversationId, messageId)),
    setConversationMessageReactions: (conversationId, messageId, reactions) =>
      set((state) => setReactions(state, conversationId, messageId, reactions)),
    setLoading: (conversationId, loading) => set((state) => setScopeLoading(state, conversationId, loading)),
    setActiveConversation: (conversationId) =>
      set((state) =>
        state.activeConversationId === conversationId ? state : { activeConversationId: conversationId },
      ),
    updateUserProfile: (userId, patch) =>
      set((state) => {
        const withMessages = patchAuthor(state, userId, patch);
        const summaries = patchSummaryMembers(state.summaries, userId, patch);
        return summaries === state.summaries ? withMessages : { ...withMessages, summaries };
      }),
    upsertConversationSummary: (summary) =>
      set((state) =>
        state.summaries[summary.id] === summary ? state : { summaries: { ...state.summaries, [summary.id]: summary } },
      ),
    setConversationSummaries: (summaries) =>
      set({ summaries: Object.fromEntries(summaries.map((summary) => [summary.id, summary])) }),

    reset: () => set(initialState()),
  }));
}

/** The session's one conversation store. */
export const useConversationStore = createConversationStore();
