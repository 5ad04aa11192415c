// Outgoing typing: a composer announces at most once per 2 s, however fast the user types.
import { useMemo } from 'react';

export const TYPING_ANNOUNCE_INTERVAL_MS = 2000;

export interface TypingAnnouncer {
  /** Called on every keystroke; sends only when the last announcement is 2 s old. */
  keystroke(): void;
}

export function createTypingAnnouncer(send: () => void, now: () => number = () => Date.now()): TypingAnnouncer {
  let lastSentAt: number | null = null;
  return {
    keystroke() {
      const at = now();
      if (lastSentAt !== null && at - lastSentAt < TYPING_ANNOUNCE_INTERVAL_MS) return;
      lastSentAt = at;
      send();
    },
  };
}

/**
 * One announcer per composer and target: switching the composer to another channel or
 * conversation starts a fresh interval there.
 */
export function useTypingAnnouncer(targetId: string | null, send: (targetId: string) => void): TypingAnnouncer {
  return useMemo(
    () => (targetId === null ? { keystroke: () => undefined } : createTypingAnnouncer(() => send(targetId))),
    [targetId, send],
  );
}
