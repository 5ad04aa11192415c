// A message's reactions as pills: the emoji and how many reacted, the user's own reactions marked.
// Inside a timeline with actions a pill toggles the user's reaction, its details button opens who
// reacted, and the add button opens the picker; elsewhere the pills only show.
import { useI18n } from '../../../foundation/i18n';
import { visibleReactions } from '../../../account/records/messages';
import type { MessageReaction } from '../messageRecords';
import { reactionRequestKey, toggleReaction } from '../../messageActions/messageActions';
import { useMessageActionStore } from '../../messageActions/messageActionStore';
import { ADD_REACTION_LABEL, DETAILS_TITLE, detailsLabel, pillLabel } from '../../messageActions/reactionLabels';
import { choiceOf } from '../../messageActions/reactionTally';
import { useMessageActions } from '../../messageActions/views/MessageActionsContext';

function ReactionEmoji({ reaction, fallback }: { reaction: MessageReaction; fallback: string }) {
  return reaction.kind === 'custom' && reaction.customEmoji ? (
    <img className="reaction-pill__image" src={reaction.customEmoji.imageUrl} alt={reaction.customEmoji.name} />
  ) : (
    <span className="reaction-pill__emoji">{reaction.unicodeEmoji ?? fallback}</span>
  );
}

export function ReactionPills({ reactions, messageId }: { reactions: readonly MessageReaction[]; messageId?: string }) {
  const { t } = useI18n();
  const context = useMessageActions();
  const pending = useMessageActionStore((state) => state.pendingReactions);
  const shown = visibleReactions(reactions);
  if (shown.length === 0) return null;
  const fallback = t('chat.reaction.emojiFallback');

  if (!context || messageId === undefined) {
    return (
      <ul className="reaction-pills">
        {shown.map((reaction) => (
          <li
            key={reaction.key}
            className={reaction.reactedByCurrentUser ? 'reaction-pill reaction-pill--own' : 'reaction-pill'}
            aria-label={`${reaction.unicodeEmoji ?? reaction.customEmoji?.name ?? fallback} ${t('chat.reaction.count', { count: reaction.count })}`}
          >
            <ReactionEmoji reaction={reaction} fallback={fallback} />
            <span className="reaction-pill__count">{reaction.count}</span>
          </li>
        ))}
      </ul>
    );
  }

  const { scope, mayAddReactions } = context;
  const target = { scopeKey: scope.key, messageId };
  return (
    <ul className="reaction-pills">
      {shown.map((reaction) => {
        const choice = choiceOf(reaction);
        const busy = choice !== null && Boolean(pending[reactionRequestKey(scope, messageId, choice)]);
        return (
          <li key={reaction.key} className="reaction-pills__item">
            <button
              type="button"
              className={reaction.reactedByCurrentUser ? 'reaction-pill reaction-pill--own' : 'reaction-pill'}
              aria-label={pillLabel(reaction)}
              aria-pressed={reaction.reactedByCurrentUser}
              disabled={!mayAddReactions || choice === null || busy}
              onClick={() => {
                if (choice) void toggleReaction(scope, messageId, choice);
              }}
            >
              <ReactionEmoji reaction={reaction} fallback={fallback} />
              <span className="reaction-pill__count">{reaction.count}</span>
            </button>
            <button
              type="button"
              className="reaction-pill__details"
              aria-label={detailsLabel(reaction)}
              title={DETAILS_TITLE}
              onClick={() =>
                useMessageActionStore
                  .getState()
                  .openDialog({ kind: 'reactionDetails', ...target, reactionKey: reaction.key })
              }
            >
              …
            </button>
          </li>
        );
      })}
      {mayAddReactions && (
        <li className="reaction-pills__item">
          <button
            type="button"
            className="reaction-pill reaction-pill--add"
            aria-label={ADD_REACTION_LABEL}
            title={ADD_REACTION_LABEL}
            onClick={() => useMessageActionStore.getState().togglePicker(target)}
          >
            +
          </button>
        </li>
      )}
    </ul>
  );
}
