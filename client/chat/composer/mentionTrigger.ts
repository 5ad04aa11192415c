// Finds the "@query" the caret stands at the end of, which opens mention suggestions.

export interface MentionTrigger {
  query: string;
  /** Offset of the "@"; the range start..end is replaced when a suggestion is accepted. */
  start: number;
  end: number;
}

/** "@" at the start or after white space or an opening bracket, then anything but spaces and "@". */
const TRIGGER_PATTERN = /(^|[\s([{])@([^\s@]*)$/u;

/** A caret of −1 means the user dismissed the list: no trigger until the next edit or caret move. */
export function findMentionTrigger(value: string, caret: number): MentionTrigger | null {
  if (caret < 0 || caret > value.length) return null;
  const before = value.slice(0, caret);
  const match = TRIGGER_PATTERN.exec(before);
  if (!match) return null;
  const query = match[2];
  return { query, start: caret - query.length - 1, end: caret };
}
