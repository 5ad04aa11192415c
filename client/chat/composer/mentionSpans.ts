// Keeps mention spans in step with free typing. The edit is located by the longest common prefix
// and suffix of the old and new value: spans before it stay, spans after it move, and a span the
// edit touches stops being a mention (its text remains as plain text).
import type { MentionSpan } from './mentionTokens';

export interface TextEdit {
  /** Where the change begins (same in old and new value). */
  start: number;
  /** End of the replaced range in the old value. */
  oldEnd: number;
  /** End of the inserted range in the new value. */
  newEnd: number;
}

export function locateEdit(oldValue: string, newValue: string): TextEdit {
  const limit = Math.min(oldValue.length, newValue.length);
  let prefix = 0;
  while (prefix < limit && oldValue[prefix] === newValue[prefix]) prefix++;
  let suffix = 0;
  while (suffix < limit - prefix && oldValue[oldValue.length - 1 - suffix] === newValue[newValue.length - 1 - suffix]) {
    suffix++;
  }
  return { start: prefix, oldEnd: oldValue.length - suffix, newEnd: newValue.length - suffix };
}

export function shiftSpans(oldValue: string, newValue: string, spans: readonly MentionSpan[]): MentionSpan[] {
  if (oldValue === newValue) return [...spans];
  const edit = locateEdit(oldValue, newValue);
  const delta = newValue.length - oldValue.length;
  const kept: MentionSpan[] = [];
  for (const span of spans) {
    if (span.end <= edit.start) kept.push(span);
    else if (span.start >= edit.oldEnd) kept.push({ ...span, start: span.start + delta, end: span.end + delta });
  }
  return kept;
}
