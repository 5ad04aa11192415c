// The session's outbox: messages sent but not stored yet, kept in local storage per account so
// they survive a reload, and shared by every tab of that account (each change is read, applied
// and written back through storage; other tabs follow through the storage event). Cleared at
// the user's own sign-out; a sign-out the service forces keeps them for that account's next
// sign-in, and another account never reads them.
import { create } from 'zustand';
import {
  adopt,
  EMPTY_OUTBOX,
  enqueue,
  parseOutbox,
  refuse,
  requeue,
  retryNow,
  scheduleRetry,
  serializeOutbox,
  settle,
  type NewOutboxEntry,
  type OutboxState,
} from './outboxEntries';

const STORAGE_PREFIX = 'murmika.outbox.v1:';

export interface OutboxStoreState extends OutboxState {
  accountId: string | null;
}

export interface OutboxOperations {
  /** Loads the account's outbox and follows other tabs' changes to it. */
  open(accountId: string): void;
  /** Sign-out: forgets the rows, here and in storage. */
  clear(): void;
  enqueue(entry: NewOutboxEntry): void;
  settle(nonce: string): void;
  scheduleRetry(nonce: string, now: number): void;
  refuse(nonce: string, reason: string): void;
  requeue(nonce: string): void;
  retryNow(): void;
  /** Takes over rows of tabs that are gone. */
  adopt(ownerTab: string, aliveTabs: ReadonlySet<string>): void;
}

export type OutboxStore = OutboxStoreState & OutboxOperations;

function storageKey(accountId: string): string {
  return STORAGE_PREFIX + accountId;
}

function readStored(accountId: string): OutboxState {
  try {
    return parseOutbox(localStorage.getItem(storageKey(accountId)));
  } catch {
    return EMPTY_OUTBOX;
  }
}

function writeStored(accountId: string, state: OutboxState): void {
  try {
    if (state.entries.length === 0) localStorage.removeItem(storageKey(accountId));
    else localStorage.setItem(storageKey(accountId), serializeOutbox(state));
  } catch {
    console.warn('[app] outbox storage unavailable');
  }
}

export function createOutboxStore(storageEvents: Pick<Window, 'addEventListener' | 'removeEventListener'> = window) {
  let stopFollowing: (() => void) | null = null;

  return create<OutboxStore>()((set, get) => {
    // Every change starts from what storage holds now, so a row another tab just added is kept.
    const change = (apply: (state: OutboxState) => OutboxState) => {
      const { accountId } = get();
      const current = accountId ? readStored(accountId) : { entries: get().entries };
      const next = apply(current);
      if (next === current && next.entries === get().entries) return;
      if (accountId && next !== current) writeStored(accountId, next);
      set({ entries: next.entries });
    };

    return {
      accountId: null,
      entries: [],

      open: (accountId) => {
        if (get().accountId === accountId) return;
        stopFollowing?.();
        const onStorage = (event: StorageEvent) => {
          if (event.key === storageKey(accountId)) set({ entries: parseOutbox(event.newValue).entries });
        };
        storageEvents.addEventListener('storage', onStorage as EventListener);
        stopFollowing = () => storageEvents.removeEventListener('storage', onStorage as EventListener);
        set({ accountId, entries: readStored(accountId).entries });
      },
      clear: () => {
        const { accountId } = get();
        stopFollowing?.();
        stopFollowing = null;
        if (accountId) writeStored(accountId, EMPTY_OUTBOX);
        set({ accountId: null, entries: [] });
      },

      enqueue: (entry) => change((state) => enqueue(state, entry)),
      settle: (nonce) => change((state) => settle(state, nonce)),
      scheduleRetry: (nonce, now) => change((state) => scheduleRetry(state, nonce, now)),
      refuse: (nonce, reason) => change((state) => refuse(state, nonce, reason)),
      requeue: (nonce) => change((state) => requeue(state, nonce)),
      retryNow: () => change(retryNow),
      adopt: (ownerTab, aliveTabs) => change((state) => adopt(state, ownerTab, aliveTabs)),
    };
  });
}

export const useOutboxStore = createOutboxStore();
