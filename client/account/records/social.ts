// Conversations, friends, profiles and notes.
import type { PresenceStatus } from './presence';
import type { ConversationMessage } from './messages';

export interface ConversationMember {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl?: string | null;
  status: PresenceStatus;
  isOwner: boolean;
}

export interface ConversationSummary {
  id: string;
  type: 'direct' | 'group';
  name?: string | null;
  members: ConversationMember[];
  lastMessage?: ConversationMessage | null;
  lastMessageAt?: string | null;
  updatedAt: string;
}

interface PersonBase {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl?: string | null;
}

export interface Friend extends PersonBase {
  status: PresenceStatus;
  directConversationId?: string | null;
  friendsSince?: string | null;
}

export interface FriendRequest {
  friendshipId: string;
  user: PersonBase & { status: PresenceStatus };
  createdAt: string;
}

export interface BlockedUser extends PersonBase {
  blockedAt: string;
}

export interface FriendsOverview {
  friends: Friend[];
  incomingRequests: FriendRequest[];
  outgoingRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  blockedByUsers: BlockedUser[];
}

export type RelationshipState = 'none' | 'friends' | 'incoming' | 'outgoing' | 'blocked' | 'rejected';

export interface UserSearchResult extends PersonBase {
  status: PresenceStatus;
  relationshipState: RelationshipState;
  friendshipId?: string | null;
}

export interface ProfileSummary extends PersonBase {
  status: PresenceStatus;
  isBot: boolean;
  isCurrentUser: boolean;
  isFriend: boolean;
  friendsSince?: string | null;
  directConversationId?: string | null;
  mutualServers: { id: string; name: string; iconUrl?: string | null }[];
  mutualFriends: { userId: string; displayName: string; avatarUrl?: string | null }[];
}

export interface UserNote {
  content: string;
}

export const EMPTY_FRIENDS_OVERVIEW: FriendsOverview = {
  friends: [],
  incomingRequests: [],
  outgoingRequests: [],
  blockedUsers: [],
  blockedByUsers: [],
};

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/** Every list of the overview present, whatever the answer lacked. */
export function normalizeFriendsOverview(raw: unknown): FriendsOverview {
  const record = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  return {
    friends: list(record.friends),
    incomingRequests: list(record.incomingRequests),
    outgoingRequests: list(record.outgoingRequests),
    blockedUsers: list(record.blockedUsers),
    blockedByUsers: list(record.blockedByUsers),
  };
}

function activityTime(conversation: ConversationSummary): number {
  const time = Date.parse(conversation.lastMessageAt ?? conversation.updatedAt ?? '');
  return Number.isNaN(time) ? 0 : time;
}

/** Newest activity first: last message time, else the last update. */
export function sortConversations(conversations: readonly ConversationSummary[]): ConversationSummary[] {
  return [...conversations].sort((a, b) => activityTime(b) - activityTime(a));
}
