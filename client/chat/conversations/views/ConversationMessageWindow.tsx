// The message window of a direct or group conversation: every message with its full header, no
// grouping, unread marking, read acknowledgement or jumps; it always follows new messages.
import { useCallback, useEffect, useMemo } from 'react';
import { conversationApi, notificationApi } from '../../../account/api';
import { useAuthStore } from '../../../account/session';
import { joinConversation, leaveConversation } from '../../../realtime';
import { toast } from '../../../ui/toasts/toastStore';
import { applyConversationRoster } from '../../../voice/voiceRosters';
import type { ConversationMessage } from '../../messages/messageRecords';
import { rowState, type RowContext } from '../../messages/timeline/rowStates';
import { MessageRow, estimateRowHeight } from '../../messages/views/MessageRow';
import { MessageTimeline } from '../../messages/views/MessageTimeline';
import { readStateTabs } from '../../messages/readStateSharing';
import { useNotificationStore } from '../../notifications/notificationStore';
import { useFrameBatchedHistory } from '../../messages/views/useFrameBatchedHistory';
import { loadOlderConversationPage, openConversationHistory, type ConversationHistoryDeps } from '../conversationHistory';
import { useConversationStore } from '../conversationStore';
import { ConversationLead } from './ConversationLead';
import { OutboxRows } from '../../outbox/views/OutboxRows';

const historyDeps: ConversationHistoryDeps = {
  conversations: useConversationStore,
  getConversation: conversationApi.getConversation,
  getMessages: conversationApi.getMessages,
  // The local copies go read at once, here and in the account's other tabs, so the badges drop
  // without waiting for the service's counts.
  markConversationRead: (conversationId) => {
    useNotificationStore.getState().markConversationNotificationsAsRead(conversationId);
    readStateTabs.shareConversationRead(conversationId);
    void notificationApi.markConversationAsRead(conversationId).catch(() => undefined);
  },
  storeSummary: (summary) => useConversationStore.getState().upsertConversationSummary(summary),
  refreshVoiceParticipants: (conversationId) =>
    void conversationApi
      .getVoiceParticipants(conversationId)
      .then((participants) => applyConversationRoster(conversationId, participants))
      .catch(() => undefined),
  notifyError: (text) => toast.error(text),
};

export function ConversationMessageWindow({ conversationId }: { conversationId: string }) {
  const { messages, hasMore, oldestId, loading } = useFrameBatchedHistory(useConversationStore, conversationId);
  const summary = useConversationStore((state) => state.summaries[conversationId] ?? null);
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);

  useEffect(() => {
    void joinConversation(conversationId);
    void openConversationHistory(conversationId, historyDeps);
    return () => {
      void leaveConversation(conversationId);
    };
  }, [conversationId]);

  const onLoadOlder = useCallback(() => {
    void loadOlderConversationPage(conversationId, historyDeps);
  }, [conversationId]);

  const context = useMemo<RowContext>(
    () => ({ kind: 'conversation', currentUserId, highlightedId: null, markers: null }),
    [currentUserId],
  );
  const renderRow = useCallback(
    (message: ConversationMessage, index: number) => (
      <MessageRow message={message} state={rowState(messages, index, context)} kind="conversation" mentions={null} />
    ),
    [messages, context],
  );
  const outboxTarget = useMemo(() => ({ kind: 'conversation' as const, conversationId }), [conversationId]);
  const label = summary?.name ?? summary?.members.find((member) => member.userId !== currentUserId)?.displayName ?? '';

  return (
    <>
    <MessageTimeline
      kind="conversation"
      messages={messages}
      loading={loading}
      hasMore={hasMore}
      oldestId={oldestId}
      highlightedId={null}
      openMode="normal"
      label={label}
      lead={summary ? <ConversationLead summary={summary} currentUserId={currentUserId} /> : undefined}
      estimateRowSize={(message) => estimateRowHeight(message, true)}
      renderRow={renderRow}
      onLoadOlder={onLoadOlder}
      onPosition={() => undefined}
    />
    <OutboxRows target={outboxTarget} mentions={null} />
    </>
  );
}
