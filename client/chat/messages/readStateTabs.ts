// Read positions reach the account's other tabs at once: a channel read in one tab is read, and
// its unread count gone, in every tab of that account.
import type { ChannelReadState } from './messageRecords';

const CHANNEL_PREFIX = 'murmika.readState:';

interface ReadStateMessage {
  kind: 'snapshot';
  snapshot: ChannelReadState;
}

function isReadStateMessage(value: unknown): value is ReadStateMessage {
  if (typeof value !== 'object' || value === null) return false;
  const message = value as Partial<ReadStateMessage>;
  return message.kind === 'snapshot' && typeof message.snapshot?.channelId === 'string';
}

export interface ReadStateTabs {
  /** Follows `accountId`'s tabs (null: none, after sign-out). */
  follow(accountId: string | null): void;
  share(snapshot: ChannelReadState): void;
}

type ChannelFactory = (name: string) => Pick<BroadcastChannel, 'postMessage' | 'close' | 'addEventListener'>;

const browserChannel: ChannelFactory | null = typeof BroadcastChannel === 'function' ? (name) => new BroadcastChannel(name) : null;

export function createReadStateTabs(apply: (snapshot: ChannelReadState) => void, open: ChannelFactory | null = browserChannel): ReadStateTabs {
  let current: { accountId: string; channel: ReturnType<ChannelFactory> } | null = null;
  return {
    follow: (accountId) => {
      if ((current?.accountId ?? null) === accountId) return;
      current?.channel.close();
      current = null;
      if (!accountId || !open) return;
      const channel = open(CHANNEL_PREFIX + accountId);
      channel.addEventListener('message', (event) => {
        const data: unknown = (event as MessageEvent).data;
        if (isReadStateMessage(data)) apply(data.snapshot);
      });
      current = { accountId, channel };
    },
    share: (snapshot) => {
      const message: ReadStateMessage = { kind: 'snapshot', snapshot };
      current?.channel.postMessage(message);
    },
  };
}
