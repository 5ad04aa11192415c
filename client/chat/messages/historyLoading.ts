// Loading a channel's history when its window opens (newest page, or the context around a jump
// target) and loading older pages while the user scrolls up. Store-side logic only: the window
// decides when to call and keeps its scroll anchoring itself.
import type { StoreApi } from 'zustand';
import type { ChannelMessageStore } from './channelMessageStore';
import type { MessageHistoryState } from './messageHistory';
import type { AnyMessage, ChannelMessage, MessageContextPage, MessagePage } from './messageRecords';
import type { ReadStateStore } from './readStateStore';

export const PAGE_SIZE = 50;
export const CONTEXT_BEFORE = 25;
export const CONTEXT_AFTER = 25;

export interface PageOptions {
  before?: string | null;
  limit?: number;
}

/** Reads one page of a channel's or conversation's history (the account layer's `getMessages`). */
export type PageReader<M extends AnyMessage> = (scopeId: string, options?: PageOptions) => Promise<MessagePage<M>>;

export interface ChannelHistoryApi {
  getMessages: PageReader<ChannelMessage>;
  getMessageContext(
    channelId: string,
    messageId: string,
    options?: { before?: number; after?: number },
  ): Promise<MessageContextPage<ChannelMessage>>;
}

export interface ChannelHistoryDeps {
  api: ChannelHistoryApi;
  messages: StoreApi<ChannelMessageStore>;
  readState: StoreApi<ReadStateStore>;
}

export type WindowMode = 'jump' | 'normal';

/**
 * Opens a channel's window: clears its count, then loads the jump context when a pending jump
 * names this channel, falling back to the newest page. Resolves to the mode the window scrolls in.
 */
export async function openChannelHistory(channelId: string, deps: ChannelHistoryDeps): Promise<WindowMode> {
  const store = deps.messages.getState();
  deps.readState.getState().clearCount(channelId);
  const target = store.pendingJumpTarget;
  const jump = target !== null && target.channelId === channelId ? target : null;
  store.setLoading(channelId, true);
  store.setJumpLoading(jump !== null);
  try {
    if (jump) {
      try {
        const context = await deps.api.getMessageContext(channelId, jump.messageId, {
          before: CONTEXT_BEFORE,
          after: CONTEXT_AFTER,
        });
        const current = deps.messages.getState();
        current.setMessages(channelId, context.messages, context.hasOlder, context.messages[0]?.id ?? null);
        current.clearPendingJumpTarget();
        current.setHighlightedMessageId(context.messageId);
        return 'jump';
      } catch {
        const current = deps.messages.getState();
        current.clearPendingJumpTarget();
        current.setHighlightedMessageId(null);
        // Nothing will be highlighted, so nothing else would end the jump.
        current.setJumpLoading(false);
      }
    }
    try {
      const page = await deps.api.getMessages(channelId, { limit: PAGE_SIZE });
      deps.messages.getState().setMessages(channelId, page.messages, page.hasMore, page.oldestId ?? null);
    } catch {
      // The previous list stays; channels show no message for a failed reload.
    }
    return jump ? 'jump' : 'normal';
  } finally {
    const current = deps.messages.getState();
    current.setLoading(channelId, false);
    if (!jump) current.setJumpLoading(false);
  }
}

/** The store operations an older-page load needs; both message stores offer them. */
export interface HistoryPort<M extends AnyMessage> {
  getState(): MessageHistoryState<M> & {
    setLoading(scopeId: string, loading: boolean): void;
    prependMessages(scopeId: string, messages: M[], hasMore: boolean, oldestId?: string | null): void;
  };
}

export function canLoadOlder<M extends AnyMessage>(state: MessageHistoryState<M>, scopeId: string): boolean {
  return !state.loading[scopeId] && state.hasMore[scopeId] === true && Boolean(state.oldestId[scopeId]);
}

/**
 * Loads the page before the oldest loaded message. Resolves to false when skipped (a load is in
 * flight, or nothing older exists); a failed request leaves the list as it was and rethrows so
 * callers that tell the user (conversations) can.
 */
export async function loadOlderPage<M extends AnyMessage>(
  scopeId: string,
  store: HistoryPort<M>,
  fetchPage: PageReader<M>,
): Promise<boolean> {
  const state = store.getState();
  if (!canLoadOlder(state, scopeId)) return false;
  const before = state.oldestId[scopeId] as string;
  state.setLoading(scopeId, true);
  try {
    const page = await fetchPage(scopeId, { before, limit: PAGE_SIZE });
    store.getState().prependMessages(scopeId, page.messages, page.hasMore, page.oldestId ?? null);
    return true;
  } finally {
    store.getState().setLoading(scopeId, false);
  }
}
