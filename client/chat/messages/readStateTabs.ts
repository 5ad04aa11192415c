// Read positions reach the account's other tabs at once: a channel read in one tab is read, and
// its unread count gone, in every tab of that account; so is a conversation, whose unread badge
// counts its unread notifications.
import type { ChannelReadState } from './messageRecords';

const CHANNEL_PREFIX = 'murmika.readState:';

type ReadStateMessage = { kind: 'snapshot'; snapshot: ChannelReadState } | { kind: 'conversationRead'; conversationId: string };

function isReadStateMessage(value: unknown): value is ReadStateMessage {
  if (typeof value !== 'object' || value === null) return false;
  const message = value as { kind?: unknown; snapshot?: { channelId?: unknown }; conversationId?: unknown };
  if (message.kind === 'snapshot') return typeof message.snapshot?.channelId === 'string';
  return message.kind === 'conversationRead' && typeof message.conversationId === 'string';
}

/** What a tab does with what another tab of the account read. */
export interface ReadStateHandlers {
  channel(snapshot: ChannelReadState): void;
  conversation(conversationId: string): void;
}

export interface ReadStateTabs {
  /** Follows `accountId`'s tabs (null: none, after sign-out). */
  follow(accountId: string | null): void;
  share(snapshot: ChannelReadState): void;
  shareConversationRead(conversationId: string): void;
}

type ChannelFactory = (name: string) => Pick<BroadcastChannel, 'postMessage' | 'close' | 'addEventListener'>;

const browserChannel: ChannelFactory | null = typeof BroadcastChannel === 'function' ? (name) => new BroadcastChannel(name) : null;

export function createReadStateTabs(handlers: ReadStateHandlers, open: ChannelFactory | null = browserChannel): ReadStateTabs {
  let current: { accountId: string; channel: ReturnType<ChannelFactory> } | null = null;
  const post = (message: ReadStateMessage) => current?.channel.postMessage(message);
  return {
    follow: (accountId) => {
      if ((current?.accountId ?? null) === accountId) return;
      current?.channel.close();
      current = null;
      if (!accountId || !open) return;
      const channel = open(CHANNEL_PREFIX + accountId);
      channel.addEventListener('message', (event) => {
        const data: unknown = (event as MessageEvent).data;
        if (!isReadStateMessage(data)) return;
        if (data.kind === 'snapshot') handlers.channel(data.snapshot);
        else handlers.conversation(data.conversationId);
      });
      current = { accountId, channel };
    },
    share: (snapshot) => post({ kind: 'snapshot', snapshot }),
    shareConversationRead: (conversationId) => post({ kind: 'conversationRead', conversationId }),
  };
}
