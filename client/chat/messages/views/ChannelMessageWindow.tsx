// The message window of a server text channel: loads the newest page (or the context around a
// pending jump), older pages while the reader scrolls up, marks recent unread messages, tells the
// service how far the reader has read, and highlights a jumped-to message for a moment.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { messageApi } from '../../../account/api';
import { useAuthStore } from '../../../account/session';
import { joinChannel, leaveChannel } from '../../../realtime';
import { useServerStore } from '../../servers/serverStore';
import { useChannelMessageStore, type JumpTarget } from '../channelMessageStore';
import { loadOlderPage, openChannelHistory, type ChannelHistoryDeps } from '../historyLoading';
import type { ChannelMessage } from '../messageRecords';
import { ReadAcknowledger } from '../readAcknowledgement';
import { useReadStateStore } from '../readStateStore';
import type { UnreadMarkers } from '../recentUnread';
import { rowState, type RowContext } from '../timeline/rowStates';
import { HIGHLIGHT_DURATION_MS } from '../timeline/scrollRules';
import { EmptyChannelCard } from './EmptyChannelCard';
import { useFrameBatchedHistory } from './useFrameBatchedHistory';
import { useMentionDisplay } from './mentionDisplay';
import { MessageRow, estimateRowHeight } from './MessageRow';
import { MessageTimeline, type OpenMode } from './MessageTimeline';
import { channelActionScope } from '../../messageActions/channelActionScope';
import { MessageActionDialogs } from '../../messageActions/views/MessageActionDialogs';
import { MessageActionsContext, type MessageActionsValue } from '../../messageActions/views/MessageActionsContext';
import { messageWindowPermissions } from '../../servers/permissions';
import { OutboxRows } from '../../outbox/views/OutboxRows';
import { readStateTabs } from '../readStateSharing';

const NO_MESSAGES: readonly ChannelMessage[] = [];

const historyDeps: ChannelHistoryDeps = {
  api: messageApi,
  messages: useChannelMessageStore,
  readState: useReadStateStore,
};

function jumpFor(channelId: string, target: JumpTarget | null): JumpTarget | null {
  return target !== null && target.channelId === channelId ? target : null;
}

export function ChannelMessageWindow({ serverId, channelId }: { serverId: string; channelId: string }) {
  const { messages, hasMore, oldestId, loading } = useFrameBatchedHistory(useChannelMessageStore, channelId);
  const highlightedId = useChannelMessageStore((state) => state.highlightedMessageId);
  const pendingJump = useChannelMessageStore((state) => jumpFor(channelId, state.pendingJumpTarget));
  const firstUnreadMessageId = useReadStateStore((state) => state.firstUnreadMessageId[channelId] ?? null);
  const firstUnreadAt = useReadStateStore((state) => state.firstUnreadAt[channelId] ?? null);
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const joinedAt = useServerStore(
    (state) => state.members[serverId]?.find((member) => member.userId === currentUserId)?.joinedAt ?? null,
  );
  const channelName = useServerStore(
    (state) => state.channels[serverId]?.find((channel) => channel.id === channelId)?.name ?? '',
  );
  const mentions = useMentionDisplay(serverId);
  const server = useServerStore((state) => state.servers.find((item) => item.id === serverId) ?? null);
  const channel = useServerStore((state) => state.channels[serverId]?.find((item) => item.id === channelId) ?? null);
  const actions = useMemo<MessageActionsValue>(
    () => ({
      scope: channelActionScope(serverId, channelId),
      currentUserId,
      serverId,
      ...messageWindowPermissions(server, channel, currentUserId),
    }),
    [serverId, channelId, currentUserId, server, channel],
  );

  // The window opens in jump mode when a pending jump names this channel.
  const [openMode] = useState<OpenMode>(() =>
    jumpFor(channelId, useChannelMessageStore.getState().pendingJumpTarget) ? 'jump' : 'normal',
  );
  const servedJump = useRef<JumpTarget | null>(null);

  useEffect(() => {
    servedJump.current = jumpFor(channelId, useChannelMessageStore.getState().pendingJumpTarget);
    void openChannelHistory(channelId, historyDeps);
    void joinChannel(channelId);
    return () => {
      void leaveChannel(channelId);
    };
  }, [channelId]);

  // A jump queued while the channel is on screen (pins, search) replaces the list with its context.
  useEffect(() => {
    if (pendingJump === null || pendingJump === servedJump.current) return;
    servedJump.current = pendingJump;
    void openChannelHistory(channelId, historyDeps);
  }, [channelId, pendingJump]);

  // Read acknowledgement and the published viewport state belong to this window instance.
  const acknowledger = useMemo(
    () =>
      new ReadAcknowledger(
        channelId,
        {
          updateReadState: messageApi.updateReadState,
          applySnapshot: (snapshot) => {
            useReadStateStore.getState().applySnapshot(snapshot);
            readStateTabs.share(snapshot);
          },
        },
        useReadStateStore.getState().lastReadMessageId[channelId] ?? null,
      ),
    [channelId],
  );
  useEffect(
    () => () => {
      acknowledger.dispose();
      useReadStateStore.getState().setViewportState(null, false);
    },
    [acknowledger],
  );
  const onPosition = useCallback(
    (atBottom: boolean) => {
      const loaded = useChannelMessageStore.getState().messages[channelId] ?? NO_MESSAGES;
      useReadStateStore.getState().setViewportState(channelId, atBottom);
      acknowledger.update({ lastMessageId: loaded[loaded.length - 1]?.id ?? null, atBottom });
    },
    [channelId, acknowledger],
  );

  // A highlight lasts a moment; a new one restarts the timer.
  useEffect(() => {
    const store = useChannelMessageStore.getState();
    if (highlightedId === null) {
      if (store.jumpLoading && !store.loading[channelId]) store.setJumpLoading(false);
      return undefined;
    }
    const timer = setTimeout(() => useChannelMessageStore.getState().setHighlightedMessageId(null), HIGHLIGHT_DURATION_MS);
    return () => clearTimeout(timer);
  }, [highlightedId, channelId]);
  const onHighlightShown = useCallback(() => useChannelMessageStore.getState().setJumpLoading(false), []);

  const onLoadOlder = useCallback(() => {
    void loadOlderPage(channelId, useChannelMessageStore, messageApi.getMessages).catch(() => {
      // The list stays as it was; the next scroll near the top tries again.
    });
  }, [channelId]);

  const markers = useMemo<UnreadMarkers>(
    () => ({ currentUserId, joinedAt, firstUnreadMessageId, firstUnreadAt }),
    [currentUserId, joinedAt, firstUnreadMessageId, firstUnreadAt],
  );
  const context = useMemo<RowContext>(
    () => ({ kind: 'channel', currentUserId, highlightedId, markers }),
    [currentUserId, highlightedId, markers],
  );
  const outboxTarget = useMemo(() => ({ kind: 'channel' as const, channelId }), [channelId]);
  const renderRow = useCallback(
    (message: ChannelMessage, index: number) => (
      <MessageRow message={message} state={rowState(messages, index, context)} kind="channel" mentions={mentions} last={index === messages.length - 1} />
    ),
    [messages, context, mentions],
  );
  const estimateRowSize = useCallback(
    (message: ChannelMessage, index: number) => estimateRowHeight(message, rowState(messages, index, context).showsHeader),
    [messages, context],
  );

  return (
    <MessageActionsContext.Provider value={actions}>
    <MessageTimeline
      kind="channel"
      messages={messages}
      loading={loading}
      hasMore={hasMore}
      oldestId={oldestId}
      highlightedId={highlightedId}
      openMode={openMode}
      label={channelName}
      empty={<EmptyChannelCard />}
      estimateRowSize={estimateRowSize}
      renderRow={renderRow}
      onLoadOlder={onLoadOlder}
      onPosition={onPosition}
      onHighlightShown={onHighlightShown}
    />
    <OutboxRows target={outboxTarget} mentions={mentions} />
    <MessageActionDialogs />
    </MessageActionsContext.Provider>
  );
}
