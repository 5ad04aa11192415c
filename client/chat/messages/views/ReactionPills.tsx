// A message's reactions as read-only pills: the emoji and how many reacted, the user's own
// reactions marked.
import { useI18n } from '../../../foundation/i18n';
import { visibleReactions } from '../../../account/records/messages';
import type { MessageReaction } from '../messageRecords';

export function ReactionPills({ reactions }: { reactions: readonly MessageReaction[] }) {
  const { t } = useI18n();
  const shown = visibleReactions(reactions);
  if (shown.length === 0) return null;
  return (
    <ul className="reaction-pills">
      {shown.map((reaction) => (
        <li
          key={reaction.key}
          className={reaction.reactedByCurrentUser ? 'reaction-pill reaction-pill--own' : 'reaction-pill'}
          aria-label={`${reaction.unicodeEmoji ?? reaction.customEmoji?.name ?? t('chat.reaction.emojiFallback')} ${t('chat.reaction.count', { count: reaction.count })}`}
        >
          {reaction.kind === 'custom' && reaction.customEmoji ? (
            <img className="reaction-pill__image" src={reaction.customEmoji.imageUrl} alt={reaction.customEmoji.name} />
          ) : (
            <span className="reaction-pill__emoji">{reaction.unicodeEmoji ?? t('chat.reaction.emojiFallback')}</span>
          )}
          <span className="reaction-pill__count">{reaction.count}</span>
        </li>
      ))}
    </ul>
  );
}
