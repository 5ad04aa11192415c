// The user search's relationship states follow the friends overview: when a request is accepted,
// rejected, cancelled or a block changes after the search ran, each listed person offers what
// the overview now says instead of the action the search answered with.
import type { FriendsOverview, RelationshipState, UserSearchResult } from '../../account/records';

type Relationship = { state: RelationshipState; friendshipId?: string | null };

function relationshipOf(result: UserSearchResult, overview: FriendsOverview): Relationship {
  const { userId } = result;
  if (overview.blockedUsers.some((user) => user.userId === userId)) return { state: 'blocked' };
  if (overview.friends.some((friend) => friend.userId === userId)) return { state: 'friends' };
  const incoming = overview.incomingRequests.find((request) => request.user.userId === userId);
  if (incoming) return { state: 'incoming', friendshipId: incoming.friendshipId };
  const outgoing = overview.outgoingRequests.find((request) => request.user.userId === userId);
  if (outgoing) return { state: 'outgoing', friendshipId: outgoing.friendshipId };
  // Someone blocking the user is told by the service; the overview's lists say nothing else.
  if (overview.blockedByUsers.some((user) => user.userId === userId)) return { state: result.relationshipState };
  // Gone from every list: a request was withdrawn or turned down, or a friendship ended.
  return { state: result.relationshipState === 'rejected' ? 'rejected' : 'none', friendshipId: null };
}

/** Only the entries whose state changed are replaced; the list itself stays when nothing did. */
export function reconcileSearchResults(results: UserSearchResult[], overview: FriendsOverview): UserSearchResult[] {
  let changed = false;
  const next = results.map((result) => {
    const { state, friendshipId } = relationshipOf(result, overview);
    const sameRequest = friendshipId === undefined || friendshipId === (result.friendshipId ?? null);
    if (state === result.relationshipState && sameRequest) return result;
    changed = true;
    return { ...result, relationshipState: state, friendshipId: friendshipId === undefined ? result.friendshipId : friendshipId };
  });
  return changed ? next : results;
}
