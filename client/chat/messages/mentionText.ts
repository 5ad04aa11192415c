// Message text shown as plain text outside the timeline (notification previews, desktop notices,
// search hits, pinned previews): mention tokens read "@" + label exactly as the timeline's pills
// do. `labels` null stands for a conversation, where the timeline leaves tokens as written.
import { decodeContent, type MentionLabels } from '../composer/mentionTokens';

/** A token cut short by a service-side preview ("<@1a2b..."): it is shown as a bare "@". */
const CUT_TOKEN_BEFORE_ELLIPSIS = /<@&?[0-9a-fA-F-]{0,36}(?=(?:\.\.\.|…)$)/;

export function mentionText(content: string, labels: MentionLabels | null): string {
  if (labels === null || !content.includes('<@')) return content;
  return decodeContent(content, labels).value.replace(CUT_TOKEN_BEFORE_ELLIPSIS, '@');
}
