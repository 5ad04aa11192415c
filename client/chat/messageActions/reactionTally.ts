// The reactions of a message after the user's own toggle, for answers that carry none back.
import type { MessageReaction } from '../messages/messageRecords';
import type { ReactionChoice } from '../../account/records/messages';

/** The summary that stands for one emoji choice. */
export function matchesChoice(reaction: MessageReaction, choice: ReactionChoice): boolean {
  if ('unicodeEmoji' in choice) return reaction.kind === 'unicode' && reaction.unicodeEmoji === choice.unicodeEmoji;
  return reaction.kind === 'custom' && reaction.customEmoji?.id === choice.customEmojiId;
}

export function choiceOf(reaction: MessageReaction): ReactionChoice | null {
  if (reaction.kind === 'custom') return reaction.customEmoji ? { customEmojiId: reaction.customEmoji.id } : null;
  return reaction.unicodeEmoji ? { unicodeEmoji: reaction.unicodeEmoji } : null;
}

export function choiceKey(choice: ReactionChoice): string {
  return 'unicodeEmoji' in choice ? `u:${choice.unicodeEmoji}` : `c:${choice.customEmojiId}`;
}

export function userReacted(reactions: readonly MessageReaction[], choice: ReactionChoice): boolean {
  return reactions.some(
    (reaction) => reaction.count > 0 && reaction.reactedByCurrentUser && matchesChoice(reaction, choice),
  );
}

/** Removing lowers the count and drops the pill at 0; adding raises it or starts a new one. */
export function tallyAfterToggle(
  reactions: readonly MessageReaction[],
  choice: ReactionChoice,
  added: boolean,
  custom?: MessageReaction['customEmoji'],
): MessageReaction[] {
  const index = reactions.findIndex((reaction) => matchesChoice(reaction, choice));
  if (!added) {
    if (index < 0) return [...reactions];
    const current = reactions[index];
    const count = current.count - (current.reactedByCurrentUser ? 1 : 0);
    const next = [...reactions];
    if (count <= 0) next.splice(index, 1);
    else next[index] = { ...current, count, reactedByCurrentUser: false };
    return next;
  }
  if (index >= 0) {
    const current = reactions[index];
    if (current.reactedByCurrentUser) return [...reactions];
    const next = [...reactions];
    next[index] = { ...current, count: current.count + 1, reactedByCurrentUser: true };
    return next;
  }
  const fresh: MessageReaction =
    'unicodeEmoji' in choice
      ? {
          key: choiceKey(choice),
          kind: 'unicode',
          unicodeEmoji: choice.unicodeEmoji,
          customEmoji: null,
          count: 1,
          reactedByCurrentUser: true,
        }
      : {
          key: choiceKey(choice),
          kind: 'custom',
          unicodeEmoji: null,
          customEmoji: custom ?? null,
          count: 1,
          reactedByCurrentUser: true,
        };
  return [...reactions, fresh];
}
