// Mentions travel inside message content as tokens ("<@id>" for a user, "<@&id>" for a role) and
// are shown in the text box as "@" + label with a span remembering which token each one stands for.
import { t } from '../../foundation/i18n';

export type MentionType = 'user' | 'role';

export interface MentionSpan {
  id: string;
  type: MentionType;
  label: string;
  /** Offset of the "@" in the shown value. */
  start: number;
  /** Offset just after the label. */
  end: number;
}

/** Finds every token; ids are 36 hexadecimal digits and hyphens. */
export const MENTION_TOKEN_PATTERN = /<@(&?)([0-9a-fA-F-]{36})>/g;

export interface MentionLabels {
  /** The member's nickname or display name, or null when the user is not a member. */
  userLabel(userId: string): string | null;
  roleLabel(roleId: string): string | null;
}

export function mentionToken(type: MentionType, id: string): string {
  return type === 'role' ? `<@&${id}>` : `<@${id}>`;
}

export interface DecodedContent {
  value: string;
  mentions: MentionSpan[];
}

/** Turns stored content into what the text box shows, with a span over each mention. */
export function decodeContent(content: string, labels: MentionLabels): DecodedContent {
  let value = '';
  const mentions: MentionSpan[] = [];
  let copiedUpTo = 0;
  for (const match of content.matchAll(MENTION_TOKEN_PATTERN)) {
    const index = match.index ?? 0;
    value += content.slice(copiedUpTo, index);
    const type: MentionType = match[1] === '&' ? 'role' : 'user';
    const id = match[2];
    const label =
      type === 'role'
        ? (labels.roleLabel(id) ?? t('mentions.roleFallback'))
        : (labels.userLabel(id) ?? t('mentions.labelFallback'));
    const start = value.length;
    value += `@${label}`;
    mentions.push({ id, type, label, start, end: value.length });
    copiedUpTo = index + match[0].length;
  }
  value += content.slice(copiedUpTo);
  return { value, mentions };
}

/**
 * Turns the shown value back into content: each span's text becomes its token. Overlapping spans
 * and spans beyond the value are skipped, their text staying plain.
 */
export function encodeDraft(value: string, mentions: readonly MentionSpan[]): string {
  const ordered = [...mentions].sort((a, b) => a.start - b.start);
  let encoded = '';
  let copiedUpTo = 0;
  for (const span of ordered) {
    if (span.start < copiedUpTo || span.end > value.length || span.start < 0 || span.end <= span.start) continue;
    encoded += value.slice(copiedUpTo, span.start) + mentionToken(span.type, span.id);
    copiedUpTo = span.end;
  }
  return encoded + value.slice(copiedUpTo);
}
