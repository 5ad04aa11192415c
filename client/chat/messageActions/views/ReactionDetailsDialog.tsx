// Who reacted with one emoji. The user's own row can take the reaction back; with the manage
// permission every other row can be removed too, and all reactions cleared.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { errorMessage } from '../../../account/api';
import type { ReactionUser } from '../../../account/records';
import { useI18n } from '../../../foundation/i18n';
import { Dialog } from '../../../ui/overlays/Dialog';
import { toast } from '../../../ui/toasts/toastStore';
import { Avatar } from '../../messages/views/Avatar';
import { toggleReaction } from '../messageActions';
import { reactionCountLabel } from '../reactionLabels';
import { choiceKey, choiceOf, matchesChoice } from '../reactionTally';
import type { MessageActionsValue } from './MessageActionsContext';

type Users = { status: 'loading' } | { status: 'failed'; error: string } | { status: 'ready'; users: ReactionUser[] };

interface Props {
  context: MessageActionsValue;
  messageId: string;
  reactionKey: string;
  onClose(): void;
}

export function ReactionDetailsDialog({ context, messageId, reactionKey, onClose }: Props) {
  const { t } = useI18n();
  const { scope, mayManageReactions } = context;
  // Follows live updates, so the counts stay current while the dialog is open.
  const message = useSyncExternalStore(scope.subscribe, () => scope.find(messageId));
  const reaction = message?.reactions.find((item) => item.key === reactionKey) ?? null;
  const choice = reaction ? choiceOf(reaction) : null;
  const [users, setUsers] = useState<Users>({ status: 'loading' });
  const [busy, setBusy] = useState(false);

  const [round, setRound] = useState(0);
  const choiceId = choice ? choiceKey(choice) : null;

  useEffect(() => {
    if (!choice) return undefined;
    let live = true;
    scope.reactionDetails(messageId, choice).then(
      (details) => {
        const entries = Array.isArray(details?.reactions) ? details.reactions : [];
        const list = entries.filter((entry) => matchesChoice(entry, choice)).flatMap((entry) => entry.users ?? []);
        if (live) setUsers({ status: 'ready', users: list });
      },
      (error: unknown) => {
        if (live) setUsers({ status: 'failed', error: errorMessage(error, 'chat.reactionUsersLoadFailed') });
      },
    );
    return () => {
      live = false;
    };
    // The choice object is rebuilt each render; its key says when it really changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scope, messageId, choiceId, round]);

  const load = () => {
    setUsers({ status: 'loading' });
    setRound((value) => value + 1);
  };

  if (!reaction || !choice) return null;
  const name = reaction.customEmoji?.name ?? reaction.unicodeEmoji ?? t('chat.reaction.emojiFallback');

  const removeUser = async (user: ReactionUser) => {
    setBusy(true);
    try {
      if (scope.removeUserReaction) {
        const reactions = await scope.removeUserReaction(messageId, user.userId, choice);
        if (reactions) scope.storeReactions(messageId, reactions);
      } else if (user.isCurrentUser) {
        await toggleReaction(scope, messageId, choice);
      }
      load();
    } catch (error) {
      toast.error(errorMessage(error, 'chat.reactionRemoveFailed'));
    } finally {
      setBusy(false);
    }
  };
  const removeOwn = async () => {
    setBusy(true);
    await toggleReaction(scope, messageId, choice);
    setBusy(false);
    load();
  };
  const clearAll = async () => {
    if (!scope.clearAllReactions) return;
    setBusy(true);
    try {
      await scope.clearAllReactions(messageId);
      scope.storeReactions(messageId, []);
      onClose();
    } catch (error) {
      toast.error(errorMessage(error, 'chat.reactionsClearFailed'));
      setBusy(false);
    }
  };

  return (
    <Dialog
      title={name}
      description={reactionCountLabel(reaction.count)}
      onClose={onClose}
      busy={busy}
      className="reaction-details"
    >
      <div className="reaction-details__summary">
        <span className="reaction-details__emoji">
          {reaction.customEmoji ? <img src={reaction.customEmoji.imageUrl} alt="" /> : reaction.unicodeEmoji}
        </span>
        <span>{reaction.customEmoji?.name ?? t('chat.reaction.emojiFallback')}</span>
        <span>{t('chat.reaction.count', { count: reaction.count })}</span>
        {reaction.reactedByCurrentUser && (
          <button type="button" className="button button--secondary" disabled={busy} onClick={() => void removeOwn()}>
            {t('chat.reaction.removeOwn')}
          </button>
        )}
        {mayManageReactions && scope.clearAllReactions && (
          <button type="button" className="button button--danger" disabled={busy} onClick={() => void clearAll()}>
            {t('chat.reaction.clearAll')}
          </button>
        )}
      </div>
      <h3 className="reaction-details__heading">{t('chat.reaction.usersTitle')}</h3>
      {users.status === 'loading' && <p>{t('chat.reaction.usersLoading')}</p>}
      {users.status === 'failed' && <p role="alert">{users.error}</p>}
      {users.status === 'ready' && users.users.length === 0 && <p>{t('chat.reaction.usersEmpty')}</p>}
      {users.status === 'ready' && users.users.length > 0 && (
        <ul className="reaction-details__users">
          {users.users.map((user) => (
            <li key={user.userId} className="reaction-details__user">
              <Avatar name={user.displayName} url={user.avatarUrl ?? null} />
              <span className="reaction-details__name">{user.displayName}</span>
              <span className="reaction-details__username">@{user.username}</span>
              {(user.isCurrentUser || (mayManageReactions && scope.removeUserReaction)) && (
                <button
                  type="button"
                  className="button button--secondary"
                  disabled={busy}
                  onClick={() => void removeUser(user)}
                >
                  {t('chat.reaction.remove')}
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
