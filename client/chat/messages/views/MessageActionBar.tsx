// The small bar of actions that appears over a channel message on hover or keyboard focus. Which
// buttons it offers follows the user's permissions and whether they wrote the message.
import type { ReactNode } from 'react';
import { useI18n } from '../../../foundation/i18n';
import type { ChannelMessage } from '../../../account/records';
import { useChannelMessageStore } from '../channelMessageStore';
import { visibleActions, type MessageActionId } from '../../messageActions/actionVisibility';
import { togglePin } from '../../messageActions/messageActions';
import { useMessageActionStore } from '../../messageActions/messageActionStore';
import { useMessageActions } from '../../messageActions/views/MessageActionsContext';

const ICONS: Record<MessageActionId, ReactNode> = {
  reply: <path d="M6.5 3 2 7.5 6.5 12V9c3.5 0 5.8 1 7.5 4-.6-4-2.8-7.4-7.5-8V3Z" fill="currentColor" />,
  pin: (
    <path
      d="M6 2h4l-.6 4 2.6 2.6H4L6.6 6 6 2Zm2 6.6V14"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.3"
      strokeLinejoin="round"
    />
  ),
  unpin: (
    <path
      d="M6 2h4l-.6 4 2.6 2.6H4L6.6 6 6 2Zm2 6.6V14M2 2l12 12"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.3"
      strokeLinejoin="round"
    />
  ),
  react: (
    <g fill="none" stroke="currentColor" strokeWidth="1.3">
      <circle cx="8" cy="8" r="6" />
      <path d="M5.5 9.5c1.3 1.5 3.7 1.5 5 0M6 6h.01M10 6h.01" strokeLinecap="round" />
    </g>
  ),
  report: (
    <path d="M3 14V2.5h8.5L10 5.5l1.5 3H4" fill="none" stroke="currentColor" strokeWidth="1.3" strokeLinejoin="round" />
  ),
  edit: (
    <path
      d="m10.5 2.5 3 3L6 13H3v-3l7.5-7.5Z"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.3"
      strokeLinejoin="round"
    />
  ),
  delete: (
    <path
      d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 9h5.6l.7-9"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.3"
      strokeLinejoin="round"
    />
  ),
};

const LABELS: Record<MessageActionId, string> = {
  reply: 'chat.action.reply',
  pin: 'chat.action.pin',
  unpin: 'chat.action.unpin',
  react: 'chat.action.react',
  report: 'chat.action.report',
  edit: 'chat.action.edit',
  delete: 'chat.action.delete',
};

export function MessageActionBar({ message }: { message: ChannelMessage }) {
  const { t } = useI18n();
  const context = useMessageActions();
  const pinBusy = useMessageActionStore((state) =>
    context ? Boolean(state.pendingPins[`${context.scope.key}/${message.id}`]) : false,
  );
  const actions: MessageActionId[] = context
    ? visibleActions(message, { ...context, supportsModeration: context.scope.supportsModeration })
    : ['reply'];

  const run = (action: MessageActionId) => {
    const store = useMessageActionStore.getState();
    const target = context ? { scopeKey: context.scope.key, messageId: message.id } : null;
    switch (action) {
      case 'reply':
        useChannelMessageStore.getState().setReplyTarget(message.channelId, message);
        return;
      case 'pin':
      case 'unpin':
        if (context) void togglePin(context.scope, message);
        return;
      case 'react':
        if (target) store.togglePicker(target);
        return;
      case 'edit':
        if (target) store.startEditing(target);
        return;
      case 'delete':
        if (target) store.openDialog({ kind: 'delete', ...target });
        return;
      case 'report':
        if (target) store.openDialog({ kind: 'report', ...target });
        return;
    }
  };

  return (
    <div className="message-actions" role="toolbar" aria-label={t('chat.messageActions')}>
      {actions.map((action) => (
        <button
          key={action}
          type="button"
          className={
            action === 'delete' ? 'message-actions__button message-actions__button--danger' : 'message-actions__button'
          }
          aria-label={t(LABELS[action])}
          title={t(LABELS[action])}
          disabled={(action === 'pin' || action === 'unpin') && pinBusy}
          onClick={() => run(action)}
        >
          <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
            {ICONS[action]}
          </svg>
        </button>
      ))}
    </div>
  );
}
