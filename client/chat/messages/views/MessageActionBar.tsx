// The small bar of actions that appears over a channel message on hover or keyboard focus.
// Replying puts the message into the channel composer's reply bar; the other message actions
// (reactions, edit, pin, report) join this bar with their own area.
import { useI18n } from '../../../foundation/i18n';
import type { ChannelMessage } from '../../../account/records';
import { useChannelMessageStore } from '../channelMessageStore';

export function MessageActionBar({ message }: { message: ChannelMessage }) {
  const { t } = useI18n();
  return (
    <div className="message-actions" role="toolbar" aria-label={t('chat.action.reply')}>
      <button
        type="button"
        className="message-actions__button"
        aria-label={t('chat.action.reply')}
        title={t('chat.action.reply')}
        onClick={() => useChannelMessageStore.getState().setReplyTarget(message.channelId, message)}
      >
        <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
          <path d="M6.5 3 2 7.5 6.5 12V9c3.5 0 5.8 1 7.5 4-.6-4-2.8-7.4-7.5-8V3Z" fill="currentColor" />
        </svg>
      </button>
    </div>
  );
}
