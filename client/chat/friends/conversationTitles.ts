// How a conversation is named and previewed in the list and the centre.
import type { ConversationSummary } from '../../account/records';
import { t as translate } from '../../foundation/i18n';

const PREVIEW_LENGTH = 56;

export function conversationTitle(summary: ConversationSummary, currentUserId: string | null): string {
  if (summary.name && summary.name.trim() !== '') return summary.name;
  const others = summary.members.filter((member) => member.userId !== currentUserId);
  if (summary.type === 'direct') return others[0]?.displayName ?? translate('social.inbox.directFallback');
  const names = others.slice(0, 3).map((member) => member.displayName);
  return names.length > 0 ? names.join(', ') : translate('social.inbox.groupFallback');
}

/** "Author: text" with white space collapsed and cut to 56 characters; null without a message. */
export function lastMessagePreview(summary: ConversationSummary): string | null {
  const last = summary.lastMessage;
  if (!last) return null;
  const text = `${last.authorDisplayName}: ${last.content}`.replace(/\s+/g, ' ').trim();
  return text.length > PREVIEW_LENGTH ? `${text.slice(0, PREVIEW_LENGTH - 1)}…` : text;
}

export type ConversationFilter = 'all' | 'direct' | 'group';

/** Filters by kind and by a lower-cased substring of the title or the last message text. */
export function filterConversations(
  summaries: readonly ConversationSummary[],
  filter: ConversationFilter,
  query: string,
  currentUserId: string | null,
): ConversationSummary[] {
  const needle = query.trim().toLocaleLowerCase();
  return summaries.filter((summary) => {
    if (filter !== 'all' && summary.type !== filter) return false;
    if (needle === '') return true;
    const title = conversationTitle(summary, currentUserId).toLocaleLowerCase();
    const text = (summary.lastMessage?.content ?? '').toLocaleLowerCase();
    return title.includes(needle) || text.includes(needle);
  });
}
