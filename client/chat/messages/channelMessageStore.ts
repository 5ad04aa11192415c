// The client's copy of server text-channel history, with the composer's reply targets and the
// pending jump to one message. Live hub events and page loads both land here and merge by id.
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
} from './messageHistory';
import { patchMessageAuthor } from './messageList';
import type { AuthorProfilePatch, ChannelMessage, MessageReaction } from './messageRecords';

export type JumpSource = 'notification' | 'reply';

export interface JumpTarget {
  serverId?: string | null;
  channelId: string;
  messageId: string;
  source: JumpSource;
}

export interface ChannelMessageState extends MessageHistoryState<ChannelMessage> {
  replyTargets: Readonly<Record<string, ChannelMessage | null>>;
  pendingJumpTarget: JumpTarget | null;
  highlightedMessageId: string | null;
  jumpLoading: boolean;
}

export interface ChannelMessageOperations {
  setMessages(channelId: string, messages: ChannelMessage[], hasMore: boolean, oldestId?: string | null): void;
  prependMessages(channelId: string, messages: ChannelMessage[], hasMore: boolean, oldestId?: string | null): void;
  appendMessage(message: ChannelMessage): void;
  updateMessage(message: ChannelMessage): void;
  deleteMessage(channelId: string, messageId: string): void;
  setMessageReactions(channelId: string, messageId: string, reactions: MessageReaction[]): void;
  updateAuthorProfile(userId: string, patch: AuthorProfilePatch): void;
  setLoading(channelId: string, loading: boolean): void;
  setReplyTarget(channelId: string, message: ChannelMessage): void;
  clearReplyTarget(channelId: string): void;
  queueJumpTarget(target: JumpTarget): void;
  clearPendingJumpTarget(): void;
  setHighlightedMessageId(messageId: string | null): void;
  setJumpLoading(jumpLoading: boolean): void;
  reset(): void;
}

export type ChannelMessageStore = ChannelMessageState & ChannelMessageOperations;

function initialState(): ChannelMessageState {
  return {
    ...emptyHistory<ChannelMessage>(),
    replyTargets: {},
    pendingJumpTarget: null,
    highlightedMessageId: null,
    jumpLoading: false,
  };
}

export function sameJumpTarget(a: JumpTarget | null, b: JumpTarget): boolean {
  return (
    a !== null &&
    (a.serverId ?? null) === (b.serverId ?? null) &&
    a.channelId === b.channelId &&
    a.messageId === b.messageId &&
    a.source === b.source
  );
}

function patchReplyTargets(
  targets: ChannelMessageState['replyTargets'],
  userId: string,
  patch: AuthorProfilePatch,
): ChannelMessageState['replyTargets'] {
  let changed = false;
  const next: Record<string, ChannelMessage | null> = {};
  for (const [channelId, target] of Object.entries(targets)) {
    const patched = target ? patchMessageAuthor(target, userId, patch) : target;
    if (patched !== target) changed = true;
    next[channelId] = patched;
  }
  return changed ? next : targets;
}

export function createChannelMessageStore() {
  return create<ChannelMessageStore>()((set) => ({
    ...initialState(),

    setMessages: (channelId, messages, hasMore, oldestId) =>
      set((state) => setPage(state, channelId, messages, hasMore, oldestId)),
    prependMessages: (channelId, messages, hasMore, oldestId) =>
      set((state) => prependOlderPage(state, channelId, messages, hasMore, oldestId)),
    appendMessage: (message) => set((state) => appendLive(state, message.channelId, message)),
    updateMessage: (message) => set((state) => replaceMessage(state, message.channelId, message)),
    deleteMessage: (channelId, messageId) => set((state) => removeMessage(state, channelId, messageId)),
    setMessageReactions: (channelId, messageId, reactions) =>
      set((state) => setReactions(state, channelId, messageId, reactions)),
    updateAuthorProfile: (userId, patch) =>
      set((state) => {
        const withMessages = patchAuthor(state, userId, patch);
        const replyTargets = patchReplyTargets(state.replyTargets, userId, patch);
        return replyTargets === state.replyTargets ? withMessages : { ...withMessages, replyTargets };
      }),
    setLoading: (channelId, loading) => set((state) => setScopeLoading(state, channelId, loading)),

    setReplyTarget: (channelId, message) =>
      set((state) =>
        state.replyTargets[channelId] === message
          ? state
          : { replyTargets: { ...state.replyTargets, [channelId]: message } },
      ),
    clearReplyTarget: (channelId) =>
      set((state) =>
        (state.replyTargets[channelId] ?? null) === null
          ? state
          : { replyTargets: { ...state.replyTargets, [channelId]: null } },
      ),

    queueJumpTarget: (target) =>
      set((state) =>
        state.jumpLoading && sameJumpTarget(state.pendingJumpTarget, target)
          ? state
          : { pendingJumpTarget: target, jumpLoading: true },
      ),
    clearPendingJumpTarget: () =>
      set((state) => (state.pendingJumpTarget === null ? state : { pendingJumpTarget: null })),
    setHighlightedMessageId: (messageId) =>
      set((state) => (state.highlightedMessageId === messageId ? state : { highlightedMessageId: messageId })),
    setJumpLoading: (jumpLoading) => set((state) => (state.jumpLoading === jumpLoading ? state : { jumpLoading })),

    reset: () => set(initialState()),
  }));
}

/** The session's one channel message store. */
export const useChannelMessageStore = createChannelMessageStore();
