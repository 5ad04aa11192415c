// When a search is sent and how a pinned or found message is previewed.
import type { MentionLabels } from '../composer/mentionTokens';
import { mentionText } from '../messages/mentionText';
import type { ChannelMessage } from '../messages/messageRecords';

export const MIN_SEARCH_LENGTH = 3;
const PIN_PREVIEW_LIMIT = 160;
const PIN_PREVIEW_CUT = 157;

/** The query to send, or null while it is too short (blanks around it do not count). */
export function searchableQuery(text: string): string | null {
  const trimmed = text.trim();
  return trimmed.length >= MIN_SEARCH_LENGTH ? trimmed : null;
}

/** The panel is open while the box has text or an author is chosen. */
export function searchPanelOpen(text: string, authorId: string | null): boolean {
  return text !== '' || authorId !== null;
}

export type Translate = (key: string, params?: Record<string, string | number>) => string;

/** Mentions read as in the timeline before the text is cut, so a token is never cut in half. */
export function pinPreview(
  message: Pick<ChannelMessage, 'content' | 'attachments'>,
  t: Translate,
  labels: MentionLabels,
): string {
  const content = mentionText(message.content ?? '', labels).trim();
  if (content !== '') return content.length > PIN_PREVIEW_LIMIT ? `${content.slice(0, PIN_PREVIEW_CUT)}...` : content;
  const attachments = message.attachments?.length ?? 0;
  if (attachments > 0) return t('chat.attachmentCount', { count: attachments });
  return t('chat.contentUnavailable');
}
