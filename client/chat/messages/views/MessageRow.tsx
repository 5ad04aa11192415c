// One message in the timeline. A group's first row shows avatar, name and time; a continuation
// row shows only the compact time in the avatar's place. Own, highlighted and recent unread rows
// are marked by their class.
import { memo, useMemo, useState, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { useI18n } from '../../../foundation/i18n';
import type { AttachmentOwner } from '../attachments/attachmentAccess';
import type { AnyMessage } from '../messageRecords';
import { compactTime, headerTime } from '../timeline/messageTimes';
import type { RowState } from '../timeline/rowStates';
import type { TimelineKind } from '../timeline/scrollRules';
import { Avatar } from './Avatar';
import { LinkPreviewCard } from './LinkPreviewCard';
import { MessageActionBar } from './MessageActionBar';
import { MessageAttachments } from './MessageAttachments';
import { MessageContent } from './MessageContent';
import type { MentionDisplay } from './mentionDisplay';
import { ReactionPills } from './ReactionPills';
import { isEditing, pickerOpenFor, useMessageActionStore } from '../../messageActions/messageActionStore';
import { MessageEditor } from '../../messageActions/views/MessageEditor';
import { useMessageActions } from '../../messageActions/views/MessageActionsContext';
import { ReactionPicker } from '../../messageActions/views/ReactionPicker';
import { ReplyQuote } from './ReplyQuote';
import { webOrigin } from '../../../foundation/config/endpoints';
import { inviteCodeFromContentLinks, inviteCodeFromMessage } from '../../invites/inviteMessages';
import { InviteCard } from '../../invites/views/InviteCard';
import { useAuthorOverlayStore } from '../../members/authorOverlayStore';

export interface MessageRowProps {
  message: AnyMessage;
  state: RowState;
  kind: TimelineKind;
  /** Null in conversations. */
  mentions: MentionDisplay | null;
  /** The newest message: its actions are always there, one Shift+Tab away from the composer. */
  last?: boolean;
}

function rowClass(state: RowState): string {
  return [
    'message-row',
    state.showsHeader ? 'message-row--header' : 'message-row--continuation',
    state.own ? 'message-row--own' : '',
    state.highlighted ? 'message-row--highlighted' : '',
    state.recentUnread ? 'message-row--unread' : '',
  ]
    .filter(Boolean)
    .join(' ');
}

export const MessageRow = memo(
  function MessageRow({ message, state, kind, mentions, last = false }: MessageRowProps) {
    const { t, language } = useI18n();
    const channelId = 'channelId' in message ? message.channelId : null;
    const owner = useMemo<AttachmentOwner>(() => ({ channelId, messageId: message.id }), [channelId, message.id]);
    const actions = useMessageActions();
    const scopeKey = actions?.scope.key ?? null;
    const editing = useMessageActionStore((store) => scopeKey !== null && isEditing(store, scopeKey, message.id));
    const picking = useMessageActionStore((store) => scopeKey !== null && pickerOpenFor(store, scopeKey, message.id));
    const invite = useMemo(() => messageInvite(message.content), [message.content]);
    // The action bar shows only on hover or focus, and most rows are never pointed at: a row builds
    // it the first time, which keeps a live burst (a whole window of new rows every frame) cheap.
    // A pointer's arrival is not urgent to React, so that update is flushed within the event, and
    // the bar is there when the hover style reveals it; focus updates are flushed by React itself.
    const [offersActions, setOffersActions] = useState(false);
    const offerOnPointer = offersActions ? undefined : () => flushSync(() => setOffersActions(true));
    const offerOnFocus = offersActions ? undefined : () => setOffersActions(true);
    return (
      <article
        className={rowClass(state)}
        data-testid={`message-${message.id}`}
        aria-current={state.highlighted || undefined}
        onMouseEnter={offerOnPointer}
        onFocus={offerOnFocus}
      >
        <div className="message-row__gutter">
          {state.showsHeader ? (
            <AuthorHandle serverId={actions?.serverId} authorId={message.authorId} label={message.authorDisplayName} className="message-row__avatar-button">
              <Avatar name={message.authorDisplayName} url={message.authorAvatarUrl} />
            </AuthorHandle>
          ) : (
            <time className="message-row__compact-time" dateTime={message.createdAt}>
              {compactTime(message.createdAt, language)}
            </time>
          )}
        </div>
        <div className="message-row__body">
          {message.replyTo && <ReplyQuote reply={message.replyTo} mentions={mentions} />}
          {state.showsHeader && (
            <header className="message-row__header">
              <AuthorHandle serverId={actions?.serverId} authorId={message.authorId} className="message-row__author-button">
                <span className="message-row__author">{message.authorDisplayName}</span>
              </AuthorHandle>
              <time className="message-row__time" dateTime={message.createdAt}>
                {headerTime(message.createdAt, language, kind)}
              </time>
              {'pinnedAt' in message && message.pinnedAt && (
                <span className="message-row__badge">{t('chat.pinnedBadge')}</span>
              )}
            </header>
          )}
          {message.isDeleted ? (
            <p className="message-row__deleted">{t('chat.deletedMessage')}</p>
          ) : editing && actions ? (
            <MessageEditor scope={actions.scope} message={message} labels={mentions} />
          ) : (
            <>
              {message.content !== '' && !invite?.replacesContent && <MessageContent content={message.content} mentions={mentions} />}
              {invite && <InviteCard code={invite.code} />}
            </>
          )}
          {message.editedAt && !message.isDeleted && !editing && <span className="message-row__edited">({t('chat.edited')})</span>}
          {!message.isDeleted && message.linkPreview && <LinkPreviewCard preview={message.linkPreview} />}
          {/* Most messages have neither; a burst mounts a window of rows every frame. */}
          {!message.isDeleted && message.attachments.length > 0 && <MessageAttachments owner={owner} attachments={message.attachments} />}
          {!message.isDeleted && message.reactions.length > 0 && <ReactionPills reactions={message.reactions} messageId={message.id} />}
          {picking && actions && !message.isDeleted && <ReactionPicker scope={actions.scope} messageId={message.id} />}
        </div>
        {(offersActions || last) && kind === 'channel' && 'channelId' in message && !message.isDeleted && !editing && (
          <MessageActionBar message={message} />
        )}
      </article>
    );
  },
  (before, after) =>
    before.message === after.message &&
    before.kind === after.kind &&
    before.last === after.last &&
    before.mentions === after.mentions &&
    before.state.own === after.state.own &&
    before.state.showsHeader === after.state.showsHeader &&
    before.state.highlighted === after.state.highlighted &&
    before.state.recentUnread === after.state.recentUnread,
);

/**
 * The author's avatar or name: in a server channel a click opens the member popout and the
 * context menu the member menu; elsewhere (conversations, tests) it is drawn as it is.
 */
function AuthorHandle({
  serverId,
  authorId,
  label,
  className,
  children,
}: {
  serverId: string | undefined;
  authorId: string;
  label?: string;
  className: string;
  children: ReactNode;
}) {
  if (!serverId) return <>{children}</>;
  return (
    <button
      type="button"
      className={className}
      aria-label={label}
      onClick={(event) => useAuthorOverlayStore.getState().open(serverId, { kind: 'popout', userId: authorId, anchor: event.currentTarget.getBoundingClientRect() })}
      onContextMenu={(event) => {
        event.preventDefault();
        useAuthorOverlayStore.getState().open(serverId, { kind: 'menu', userId: authorId, at: { x: event.clientX, y: event.clientY } });
      }}
    >
      {children}
    </button>
  );
}

/** An invite message is shown as its card alone; a link to an invite adds the card below the text. */
function messageInvite(content: string): { code: string; replacesContent: boolean } | null {
  const code = inviteCodeFromMessage(content);
  if (code !== null) return { code, replacesContent: true };
  const linked = inviteCodeFromContentLinks(content, webOrigin());
  return linked === null ? null : { code: linked, replacesContent: false };
}

/** A rough height before the row is drawn; the timeline measures the real one afterwards. */
export function estimateRowHeight(message: AnyMessage, showsHeader: boolean): number {
  let height = showsHeader ? 60 : 26;
  if (message.replyTo) height += 24;
  if (message.linkPreview) height += 96;
  for (const attachment of message.attachments) height += attachment.isImage ? 210 : 60;
  if (message.reactions.length > 0) height += 32;
  const lines = Math.ceil(message.content.length / 90);
  if (lines > 1) height += (lines - 1) * 20;
  return height;
}
