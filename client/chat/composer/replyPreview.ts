// The one-line preview of the message being replied to, shown in the composer's reply bar.
import { t } from '../../foundation/i18n';
import { INVITE_REPLY_PREVIEW, inviteCodeFromMessage } from '../invites/inviteMessages';
import type { ChannelMessage } from '../messages/messageRecords';
import { decodeContent, type MentionLabels } from './mentionTokens';

export const REPLY_PREVIEW_LENGTH = 80;

export function replyPreviewText(
  target: Pick<ChannelMessage, 'content' | 'isDeleted' | 'attachments'>,
  labels: MentionLabels,
): string {
  if (target.isDeleted) return t('chat.deletedMessage');
  if (inviteCodeFromMessage(target.content) !== null) return INVITE_REPLY_PREVIEW;
  const text = decodeContent(target.content, labels).value.replace(/\s+/gu, ' ').trim();
  if (text !== '') return Array.from(text).slice(0, REPLY_PREVIEW_LENGTH).join('');
  if (target.attachments.length === 1) return target.attachments[0].fileName;
  if (target.attachments.length > 1) return t('chat.replyAttachments', { count: target.attachments.length });
  return '';
}
