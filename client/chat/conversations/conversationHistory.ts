// Loading a direct or group conversation when its window opens, and its older pages. Unlike
// channels, failures are told to the user.
import type { StoreApi } from 'zustand';
import type { ConversationSummary } from '../../account/records';
import { t } from '../../foundation/i18n';
import { loadOlderPage, PAGE_SIZE, type PageReader } from '../messages/historyLoading';
import type { ConversationMessage } from '../messages/messageRecords';
import type { ConversationStore } from './conversationStore';

export const HISTORY_LOAD_FAILED_KEY = 'social.conversationCenter.historyLoadFailed';
export const OLDER_LOAD_FAILED_KEY = 'social.conversationCenter.olderMessagesLoadFailed';

export interface ConversationHistoryDeps {
  conversations: StoreApi<ConversationStore>;
  getConversation(conversationId: string): Promise<ConversationSummary>;
  getMessages: PageReader<ConversationMessage>;
  /** Marks the conversation's notifications read locally and tells the service (errors ignored). */
  markConversationRead(conversationId: string): void;
  storeSummary(summary: ConversationSummary): void;
  refreshVoiceParticipants(conversationId: string): void;
  notifyError(text: string): void;
}

export async function openConversationHistory(conversationId: string, deps: ConversationHistoryDeps): Promise<void> {
  const store = deps.conversations.getState();
  store.setActiveConversation(conversationId);
  store.setLoading(conversationId, true);
  deps.markConversationRead(conversationId);
  try {
    const [summary, page] = await Promise.all([
      deps.getConversation(conversationId),
      deps.getMessages(conversationId, { limit: PAGE_SIZE }),
    ]);
    deps.storeSummary(summary);
    deps.conversations.getState().setMessages(conversationId, page.messages, page.hasMore, page.oldestId ?? null);
    deps.refreshVoiceParticipants(conversationId);
  } catch {
    deps.notifyError(t(HISTORY_LOAD_FAILED_KEY));
  } finally {
    deps.conversations.getState().setLoading(conversationId, false);
  }
}

/** Resolves to whether a page was loaded; a failure is told to the user and leaves the list. */
export async function loadOlderConversationPage(
  conversationId: string,
  deps: Pick<ConversationHistoryDeps, 'conversations' | 'getMessages' | 'notifyError'>,
): Promise<boolean> {
  try {
    return await loadOlderPage(conversationId, deps.conversations, deps.getMessages);
  } catch {
    deps.notifyError(t(OLDER_LOAD_FAILED_KEY));
    return false;
  }
}
