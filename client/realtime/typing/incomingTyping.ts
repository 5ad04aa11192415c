// Who is typing where: each announcement shows its author for 3 s after their latest one.
import type { TypingEntry } from '../realtimeStore';

export const TYPING_LIFETIME_MS = 3000;

export interface TypingSink {
  setTyping(entry: TypingEntry): void;
  clearTyping(scopeId: string, userId: string): void;
}

export interface TypingTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface IncomingTyping {
  receive(entry: TypingEntry): void;
  /** Cancels every pending expiry (sign-out clears the entries themselves). */
  cancelAll(): void;
}

export function createIncomingTyping(sink: TypingSink, timers: TypingTimers): IncomingTyping {
  /** Keyed by scope id, a colon and the user id. */
  const expiries = new Map<string, unknown>();

  return {
    receive(entry) {
      sink.setTyping(entry);
      const key = `${entry.channelId}:${entry.userId}`;
      const previous = expiries.get(key);
      if (previous !== undefined) timers.clearTimeout(previous);
      expiries.set(
        key,
        timers.setTimeout(() => {
          expiries.delete(key);
          sink.clearTyping(entry.channelId, entry.userId);
        }, TYPING_LIFETIME_MS),
      );
    },
    cancelAll() {
      for (const handle of expiries.values()) timers.clearTimeout(handle);
      expiries.clear();
    },
  };
}
