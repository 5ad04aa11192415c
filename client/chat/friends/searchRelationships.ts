// The user search's relationship states follow the friends overview: when a request is accepted,
// rejected, cancelled or a block changes after the search ran, each listed person offers what
// the overview now says instead of the action the search answered with.
import type { FriendsOverview, RelationshipState, UserSearchResult } from '../../account/records';
import { relationshipWith } from '../profile/profileRelationship';

type SearchRelationship = { state: RelationshipState; friendshipId?: string | null };

function relationshipOf(result: UserSearchResult, overview: FriendsOverview): SearchRelationship {
  const relationship = relationshipWith(result.userId, null, overview, null);
  switch (relationship.kind) {
    case 'friend':
      return { state: 'friends' };
    case 'blocked':
      return { state: 'blocked' };
    case 'incoming':
    case 'outgoing':
      return { state: relationship.kind, friendshipId: relationship.friendshipId };
    case 'none':
      // Gone from every list: a request was withdrawn or turned down, or a friendship ended.
      return { state: result.relationshipState === 'rejected' ? 'rejected' : 'none', friendshipId: null };
    default:
      // Someone blocking the user is told by the service; the overview's lists say nothing else.
      return { state: result.relationshipState };
  }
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
