// Sends this tab's outbox rows: per channel or conversation one at a time and in order, each
// with its nonce, so a repeat after a lost answer is stored once. A network failure or 5xx leaves
// the row pending and retries it with backoff; a refusal (4xx) marks it "not sent" with the
// reason. The first failure of a row is also told as a toast, as the composer always did.
import type { StoreApi } from 'zustand';
import type { ChannelMessage, ConversationMessage } from '../../account/records';
import { dueEntries, isRetryable, nextRetryAt, type OutboxEntry } from './outboxEntries';
import type { OutboxStore } from './outboxStore';

export const SEND_FAILED_KEY = 'chat.sendFailed';

export interface OutboxSenderDeps {
  store: StoreApi<OutboxStore>;
  tabId: string;
  send(entry: OutboxEntry): Promise<ChannelMessage | ConversationMessage>;
  /** The stored message goes into its history (merged by id). */
  stored(message: ChannelMessage | ConversationMessage): void;
  /** The answer's HTTP status; null when no answer came. */
  statusOf(error: unknown): number | null;
  describeError(error: unknown, fallbackKey: string): string;
  notifyError(text: string): void;
  /** Ids of the tabs still open; rows of other tabs are taken over. */
  aliveTabs(): Promise<ReadonlySet<string>>;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export interface OutboxSender {
  /** Looks for rows that may go now (after a change, a reconnect, a timer). */
  kick(): void;
  stop(): void;
}

export function createOutboxSender(deps: OutboxSenderDeps): OutboxSender {
  const inFlight = new Set<string>();
  let timer: unknown = null;
  let stopped = false;
  let adopting = false;
  const outbox = () => deps.store.getState();

  const run = async (entry: OutboxEntry) => {
    inFlight.add(entry.targetKey);
    // An answer that arrives after sign-out (or another account's sign-in) belongs to no one here.
    const account = outbox().accountId;
    const gone = () => stopped || outbox().accountId !== account;
    try {
      const message = await deps.send(entry);
      if (gone()) return;
      deps.stored(message);
      outbox().settle(entry.nonce);
    } catch (error) {
      if (gone()) return;
      const text = deps.describeError(error, SEND_FAILED_KEY);
      if (isRetryable(deps.statusOf(error))) outbox().scheduleRetry(entry.nonce, deps.now());
      else outbox().refuse(entry.nonce, text);
      if (entry.attempts === 0) deps.notifyError(text);
    } finally {
      inFlight.delete(entry.targetKey);
      kick();
    }
  };

  const armTimer = () => {
    if (timer !== null) deps.clearTimer(timer);
    timer = null;
    const at = nextRetryAt(outbox());
    if (at === null) return;
    timer = deps.setTimer(
      () => {
        timer = null;
        kick();
      },
      Math.max(0, at - deps.now()),
    );
  };

  const adoptOrphans = () => {
    if (adopting) return;
    adopting = true;
    void deps
      .aliveTabs()
      .then((alive) => {
        if (!stopped) outbox().adopt(deps.tabId, alive);
      })
      .catch(() => undefined)
      .finally(() => {
        adopting = false;
      });
  };

  function kick(): void {
    if (stopped || outbox().accountId === null) return;
    if (outbox().entries.some((entry) => entry.ownerTab !== deps.tabId)) adoptOrphans();
    for (const entry of dueEntries(outbox(), deps.tabId, inFlight, deps.now())) void run(entry);
    armTimer();
  }

  return {
    kick,
    stop: () => {
      stopped = true;
      if (timer !== null) deps.clearTimer(timer);
      timer = null;
    },
  };
}
