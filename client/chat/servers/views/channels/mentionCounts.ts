// Mention badges come from the notification centre's per-channel counts. The centre plugs its
// store in here when it loads; until then no channel shows a mention badge.
import { useSyncExternalStore } from 'react';

export interface MentionCountSource {
  subscribe(listener: () => void): () => void;
  /** Mention counts by channel id; the same object while nothing changed. */
  counts(): Readonly<Record<string, number>>;
}

const NO_COUNTS: Readonly<Record<string, number>> = {};
let source: MentionCountSource = { subscribe: () => () => undefined, counts: () => NO_COUNTS };

export function registerMentionCountSource(next: MentionCountSource): void {
  source = next;
}

export function useChannelMentionCount(channelId: string): number {
  const count = useSyncExternalStore(source.subscribe, () => source.counts()[channelId] ?? 0);
  return Number.isFinite(count) && count > 0 ? Math.trunc(count) : 0;
}

/** The badge's text: the count, or "99+" above 99. */
export function mentionBadgeText(count: number): string {
  return count > 99 ? '99+' : String(count);
}
