// Splits stored message content into what a row draws: plain text, mention pills and links.
// Mentions are interpreted only in server channels; links are shown but opened only after the
// user confirms.
import { t } from '../../foundation/i18n';
import { trimLink, isWebUrl } from '../composer/linkDetection';
import { MENTION_TOKEN_PATTERN, type MentionLabels, type MentionType } from '../composer/mentionTokens';

export type ContentSegment =
  | { kind: 'text'; text: string }
  | { kind: 'mention'; type: MentionType; id: string; label: string }
  | { kind: 'link'; url: string };

const ALL_LINKS = /\bhttps?:\/\/[^\s<]+/gi;

function pushText(segments: ContentSegment[], text: string): void {
  if (text === '') return;
  const last = segments[segments.length - 1];
  if (last?.kind === 'text') last.text += text;
  else segments.push({ kind: 'text', text });
}

function splitLinks(text: string, segments: ContentSegment[]): void {
  let copiedUpTo = 0;
  for (const match of text.matchAll(ALL_LINKS)) {
    const index = match.index ?? 0;
    const url = trimLink(match[0]);
    if (!isWebUrl(url)) continue;
    pushText(segments, text.slice(copiedUpTo, index));
    segments.push({ kind: 'link', url });
    copiedUpTo = index + url.length;
  }
  pushText(segments, text.slice(copiedUpTo));
}

/** `labels` null means mentions are not interpreted (conversations): tokens stay text. */
export function contentSegments(content: string, labels: MentionLabels | null): ContentSegment[] {
  const segments: ContentSegment[] = [];
  if (!labels) {
    splitLinks(content, segments);
    return segments;
  }
  let copiedUpTo = 0;
  for (const match of content.matchAll(MENTION_TOKEN_PATTERN)) {
    const index = match.index ?? 0;
    splitLinks(content.slice(copiedUpTo, index), segments);
    const type: MentionType = match[1] === '&' ? 'role' : 'user';
    const id = match[2];
    const label =
      type === 'role'
        ? (labels.roleLabel(id) ?? t('mentions.roleFallback'))
        : (labels.userLabel(id) ?? t('mentions.labelFallback'));
    segments.push({ kind: 'mention', type, id, label });
    copiedUpTo = index + match[0].length;
  }
  splitLinks(content.slice(copiedUpTo), segments);
  return segments;
}
