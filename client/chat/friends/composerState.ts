// What the conversation composer offers, by how the user stands to the other person of a direct
// conversation: a block on either side closes it with the matching text.
import type { ConversationSummary, FriendsOverview } from '../../account/records';

export type ComposerState =
  | { kind: 'blocked' }
  | { kind: 'blockedByUser' }
  | { kind: 'open'; placeholderKey: string; params: Record<string, string> };

export interface ComposerTarget {
  summary: ConversationSummary | null;
  /** The person of a direct conversation or draft contact; null for groups. */
  partner: { userId: string; username: string; displayName: string } | null;
}

export function composerState(
  target: ComposerTarget,
  overview: Pick<FriendsOverview, 'blockedUsers' | 'blockedByUsers'>,
): ComposerState {
  const { summary, partner } = target;
  if (summary?.type === 'group') {
    return {
      kind: 'open',
      placeholderKey: 'social.conversationCenter.composer.group',
      params: { name: summary.name ?? '' },
    };
  }
  if (!partner) return { kind: 'open', placeholderKey: 'social.conversationCenter.composer.default', params: {} };
  if (overview.blockedUsers.some((user) => user.userId === partner.userId)) return { kind: 'blocked' };
  if (overview.blockedByUsers.some((user) => user.userId === partner.userId)) return { kind: 'blockedByUser' };
  return summary
    ? { kind: 'open', placeholderKey: 'social.friendsCenter.composer.existing', params: { username: partner.username } }
    : { kind: 'open', placeholderKey: 'social.friendsCenter.composer.new', params: { username: partner.username } };
}
