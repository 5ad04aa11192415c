// A composer draft: the value the user sees, the mention spans inside it, the caret and the
// highlighted suggestion. Every change goes through these functions so spans never drift.
import { shiftSpans } from './mentionSpans';
import { decodeContent, encodeDraft, type MentionLabels, type MentionSpan } from './mentionTokens';
import type { MentionTrigger } from './mentionTrigger';
import type { MentionSuggestion } from './mentionSuggestions';

export interface Draft {
  value: string;
  mentions: MentionSpan[];
  /** Selection start, or −1 after the suggestion list was dismissed. */
  caret: number;
  activeIndex: number;
}

export const EMPTY_DRAFT: Draft = { value: '', mentions: [], caret: 0, activeIndex: 0 };

export function draftFromContent(content: string, labels: MentionLabels): Draft {
  const { value, mentions } = decodeContent(content, labels);
  return { value, mentions, caret: value.length, activeIndex: 0 };
}

export function encodedValue(draft: Draft): string {
  return encodeDraft(draft.value, draft.mentions);
}

/** The user (or the composer on their behalf) changed the text. */
export function changeText(draft: Draft, value: string, caret: number): Draft {
  return { value, mentions: shiftSpans(draft.value, value, draft.mentions), caret, activeIndex: 0 };
}

export function moveCaret(draft: Draft, caret: number): Draft {
  return draft.caret === caret ? draft : { ...draft, caret, activeIndex: 0 };
}

export function dismissSuggestions(draft: Draft): Draft {
  return draft.caret === -1 ? draft : { ...draft, caret: -1 };
}

export function setActiveIndex(draft: Draft, activeIndex: number): Draft {
  return draft.activeIndex === activeIndex ? draft : { ...draft, activeIndex };
}

/** Replaces the "@query" by the mention and one space, and puts the caret after that space. */
export function acceptMention(draft: Draft, trigger: MentionTrigger, item: MentionSuggestion): Draft {
  const text = `@${item.label}`;
  const inserted = `${text} `;
  const value = draft.value.slice(0, trigger.start) + inserted + draft.value.slice(trigger.end);
  const delta = inserted.length - (trigger.end - trigger.start);
  const mentions: MentionSpan[] = [];
  for (const span of draft.mentions) {
    if (span.end <= trigger.start) mentions.push(span);
    else if (span.start >= trigger.end) mentions.push({ ...span, start: span.start + delta, end: span.end + delta });
  }
  mentions.push({
    id: item.id,
    type: item.kind,
    label: item.label,
    start: trigger.start,
    end: trigger.start + text.length,
  });
  mentions.sort((a, b) => a.start - b.start);
  return { value, mentions, caret: trigger.start + inserted.length, activeIndex: 0 };
}
