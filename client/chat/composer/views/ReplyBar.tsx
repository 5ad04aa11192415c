// "Replying" to a message: its author and a one-line preview, with a button to drop the reply.
import { useI18n } from '../../../foundation/i18n';
import type { ChannelMessage } from '../../messages/messageRecords';
import { activeServerMentionLabels } from '../channelComposer';
import { replyPreviewText } from '../replyPreview';

export function ReplyBar({ target, onCancel }: { target: ChannelMessage; onCancel(): void }) {
  const { t } = useI18n();
  return (
    <div className="composer-bar composer-bar--reply" data-testid="composer-reply-bar">
      <span className="composer-bar__muted">{t('chat.replying')}</span>
      <span className="composer-bar__strong">{target.authorDisplayName}</span>
      <span className="composer-bar__preview">{replyPreviewText(target, activeServerMentionLabels())}</span>
      <button
        type="button"
        className="composer-bar__close"
        aria-label={t('chat.clearReply')}
        title={t('chat.clearReply')}
        onClick={onCancel}
      >
        ×
      </button>
    </div>
  );
}
