// Plugs the outbox into the session: it opens with the signed-in account and empties at sign-out,
// its sender runs after every change, when the hub is back and when the browser is online again,
// and rows leave as soon as their stored message is in a history.
import { isAxiosError } from 'axios';
import { conversationApi, errorMessage, messageApi } from '../../account/api';
import { registerLogoutReset, useAuthStore } from '../../account/session';
import { useRealtimeStore } from '../../realtime';
import { toast } from '../../ui/toasts/toastStore';
import { useConversationStore } from '../conversations/conversationStore';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import type { AnyMessage } from '../messages/messageRecords';
import { createOutboxSender, type OutboxSender } from './outboxSender';
import { useOutboxStore } from './outboxStore';
import { aliveTabs, announceTab, outboxTabId } from './outboxTab';
import { storedNonces } from './storedNonces';

function settleStored(): void {
  const { entries } = useOutboxStore.getState();
  if (entries.length === 0) return;
  const channels = useChannelMessageStore.getState().messages;
  const conversations = useConversationStore.getState().messages;
  const found = storedNonces(entries, (entry): readonly AnyMessage[] | undefined =>
    entry.target.kind === 'channel' ? channels[entry.target.channelId] : conversations[entry.target.conversationId],
  );
  for (const nonce of found) useOutboxStore.getState().settle(nonce);
}

let sender: OutboxSender | null = null;

export function installOutbox(): void {
  if (sender) return;
  announceTab();
  const live = createOutboxSender({
    store: useOutboxStore,
    tabId: outboxTabId,
    send: (entry) =>
      entry.target.kind === 'channel'
        ? messageApi.send(entry.target.channelId, {
            content: entry.content,
            replyToMessageId: entry.replyToMessageId,
            attachments: entry.attachments,
            ...(entry.linkPreview ? { linkPreview: entry.linkPreview } : {}),
            ...(entry.suppressLinkPreview ? { suppressLinkPreview: true } : {}),
            nonce: entry.nonce,
          })
        : conversationApi.sendMessage(entry.target.conversationId, entry.content, {
            nonce: entry.nonce,
            replyToMessageId: entry.replyToMessageId,
            linkPreview: entry.linkPreview,
            suppressLinkPreview: entry.suppressLinkPreview,
          }),
    stored: (message) => {
      if ('channelId' in message) useChannelMessageStore.getState().appendMessage(message);
      else useConversationStore.getState().appendMessage(message);
    },
    statusOf: (error) => (isAxiosError(error) ? (error.response?.status ?? null) : null),
    describeError: (error, fallbackKey) => errorMessage(error, fallbackKey),
    notifyError: (text) => toast.error(text),
    aliveTabs,
    now: () => Date.now(),
    setTimer: (run, ms) => window.setTimeout(run, ms),
    clearTimer: (handle) => window.clearTimeout(handle as number),
  });
  sender = live;

  let kickQueued = false;
  const kickSoon = () => {
    if (kickQueued) return;
    kickQueued = true;
    queueMicrotask(() => {
      kickQueued = false;
      live.kick();
    });
  };
  const reconnected = () => {
    useOutboxStore.getState().retryNow();
    kickSoon();
  };

  const follow = (userId: string | null) => {
    if (userId) useOutboxStore.getState().open(userId);
    kickSoon();
  };
  follow(useAuthStore.getState().user?.id ?? null);
  useAuthStore.subscribe((state, previous) => {
    if (state.user?.id !== previous.user?.id) follow(state.user?.id ?? null);
  });
  useOutboxStore.subscribe(() => {
    settleStored();
    kickSoon();
  });
  useChannelMessageStore.subscribe((state, previous) => {
    if (state.messages !== previous.messages) settleStored();
  });
  useConversationStore.subscribe((state, previous) => {
    if (state.messages !== previous.messages) settleStored();
  });
  useRealtimeStore.subscribe((state, previous) => {
    if (state.status === 'connected' && previous.status !== 'connected') reconnected();
  });
  window.addEventListener('online', reconnected);
  registerLogoutReset('outbox', () => useOutboxStore.getState().clear());
}
