// Which rows of a channel history start a new group (avatar, name, time) and which continue the
// previous author's group with only a compact time.
import type { AnyMessage } from './messageRecords';

/** Messages of one author at most this far apart (inclusive) share a header. */
export const GROUP_WINDOW_MS = 300_000;

function timeOf(message: AnyMessage): number {
  return Date.parse(message.createdAt);
}

export function showsFullHeader(messages: readonly AnyMessage[], index: number): boolean {
  if (index <= 0) return true;
  const previous = messages[index - 1];
  const current = messages[index];
  if (!previous || !current) return true;
  if (current.authorId !== previous.authorId) return true;
  const gap = timeOf(current) - timeOf(previous);
  // An unreadable time cannot prove the two belong together.
  if (Number.isNaN(gap)) return true;
  return gap > GROUP_WINDOW_MS;
}

/** The header flag of every row, in list order. */
export function headerFlags(messages: readonly AnyMessage[]): boolean[] {
  return messages.map((_, index) => showsFullHeader(messages, index));
}
