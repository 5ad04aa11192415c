// The quoted message above a reply: its author and a one-line preview.
import { useI18n } from '../../../foundation/i18n';
import { replyPreviewText } from '../../composer/replyPreview';
import type { ReplyReference } from '../messageRecords';
import { Avatar } from './Avatar';
import type { MentionDisplay } from './mentionDisplay';

const NO_LABELS = { userLabel: () => null, roleLabel: () => null };

export function ReplyQuote({ reply, mentions }: { reply: ReplyReference; mentions: MentionDisplay | null }) {
  const { t } = useI18n();
  const text = reply.isDeleted
    ? t('chat.deletedMessage')
    : replyPreviewText({ content: reply.content, isDeleted: false, attachments: [] }, mentions ?? NO_LABELS);
  return (
    <div className="reply-quote">
      <Avatar name={reply.authorDisplayName} url={reply.authorAvatarUrl} size="small" />
      <span className="reply-quote__author">{reply.authorDisplayName}</span>
      <span className={reply.isDeleted ? 'reply-quote__text reply-quote__text--deleted' : 'reply-quote__text'}>
        {text}
      </span>
    </div>
  );
}
