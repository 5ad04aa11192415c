// How the user stands with the person a profile shows, and which actions that allows. The
// friends store is live (hub events reload it), so it decides over the summary loaded when the
// dialog opened; the summary fills in for people the overview does not list.
import type { FriendsOverview, ProfileSummary } from '../../account/records';

export type Relationship =
  | { kind: 'self' }
  | { kind: 'friend' }
  | { kind: 'incoming'; friendshipId: string }
  | { kind: 'outgoing'; friendshipId: string }
  | { kind: 'blocked' }
  | { kind: 'blockedBy' }
  | { kind: 'none' };

export type ProfileAction = 'message' | 'addFriend' | 'accept' | 'cancelRequest' | 'removeFriend' | 'block' | 'unblock';

export function relationshipWith(
  userId: string,
  currentUserId: string | null,
  overview: FriendsOverview,
  summary: Pick<ProfileSummary, 'isCurrentUser' | 'isFriend'> | null,
): Relationship {
  if (userId === currentUserId || summary?.isCurrentUser) return { kind: 'self' };
  if (overview.blockedUsers.some((user) => user.userId === userId)) return { kind: 'blocked' };
  if (overview.blockedByUsers.some((user) => user.userId === userId)) return { kind: 'blockedBy' };
  if (overview.friends.some((friend) => friend.userId === userId)) return { kind: 'friend' };
  const incoming = overview.incomingRequests.find((request) => request.user.userId === userId);
  if (incoming) return { kind: 'incoming', friendshipId: incoming.friendshipId };
  const outgoing = overview.outgoingRequests.find((request) => request.user.userId === userId);
  if (outgoing) return { kind: 'outgoing', friendshipId: outgoing.friendshipId };
  return { kind: 'none' };
}

const ACTIONS: Record<Relationship['kind'], readonly ProfileAction[]> = {
  self: [],
  friend: ['message', 'removeFriend', 'block'],
  incoming: ['accept', 'message', 'block'],
  outgoing: ['cancelRequest', 'message', 'block'],
  none: ['addFriend', 'message', 'block'],
  // Nothing can reach a person one has blocked until the block is lifted.
  blocked: ['unblock'],
  // The service refuses messages and requests to someone who blocked the user.
  blockedBy: ['block'],
};

const NOT_FOR_BOTS: readonly ProfileAction[] = ['message', 'addFriend', 'block'];

/** The profile's buttons, in order. Bots take no messages, requests or blocks. */
export function profileActions(relationship: Relationship, isBot: boolean): ProfileAction[] {
  const actions = ACTIONS[relationship.kind];
  return isBot ? actions.filter((action) => !NOT_FOR_BOTS.includes(action)) : [...actions];
}
