// The friends store: the overview (friends, requests, blocks both ways) and the user search. The
// overview is replaced whole on every reload; live presence and profile changes patch it.
import { create } from 'zustand';
import type {
  BlockedUser,
  Friend,
  FriendRequest,
  FriendsOverview,
  PresenceStatus,
  UserSearchResult,
} from '../../account/records';
import { EMPTY_FRIENDS_OVERVIEW } from '../../account/records';
import { reconcileSearchResults } from './searchRelationships';

export interface ProfilePatch {
  displayName: string;
  avatarUrl?: string | null;
  username?: string;
}

export interface FriendsState extends FriendsOverview {
  overviewLoaded: boolean;
  overviewLoading: boolean;
  searchQuery: string;
  searchResults: UserSearchResult[];
  searchLoading: boolean;
}

export interface FriendsOperations {
  applyOverview(overview: FriendsOverview): void;
  setOverviewLoading(loading: boolean): void;
  updateFriendStatus(userId: string, status: PresenceStatus): void;
  updateUserProfile(userId: string, patch: ProfilePatch): void;
  removeFriend(userId: string): void;
  setSearchQuery(query: string): void;
  setSearchResults(results: UserSearchResult[]): void;
  setSearchLoading(loading: boolean): void;
  clearSearch(): void;
  reset(): void;
}

export type FriendsStore = FriendsState & FriendsOperations;

function initialState(): FriendsState {
  return {
    ...EMPTY_FRIENDS_OVERVIEW,
    overviewLoaded: false,
    overviewLoading: false,
    searchQuery: '',
    searchResults: [],
    searchLoading: false,
  };
}

type Person = { userId: string; username: string; displayName: string; avatarUrl?: string | null };

function patchPerson<T extends Person>(person: T, userId: string, patch: ProfilePatch): T {
  if (person.userId !== userId) return person;
  return {
    ...person,
    displayName: patch.displayName,
    avatarUrl: patch.avatarUrl === undefined ? person.avatarUrl : patch.avatarUrl,
    username: patch.username ?? person.username,
  };
}

function patchRequest(request: FriendRequest, userId: string, patch: ProfilePatch): FriendRequest {
  const user = patchPerson(request.user, userId, patch);
  return user === request.user ? request : { ...request, user };
}

export function createFriendsStore() {
  return create<FriendsStore>()((set) => ({
    ...initialState(),
    applyOverview: (overview) =>
      set((state) => ({
        friends: overview.friends,
        incomingRequests: overview.incomingRequests,
        outgoingRequests: overview.outgoingRequests,
        blockedUsers: overview.blockedUsers,
        blockedByUsers: overview.blockedByUsers,
        searchResults: reconcileSearchResults(state.searchResults, overview),
        overviewLoaded: true,
        overviewLoading: false,
      })),
    setOverviewLoading: (loading) => set({ overviewLoading: loading }),
    updateFriendStatus: (userId, status) =>
      set((state) => ({
        friends: state.friends.map((friend: Friend) => (friend.userId === userId ? { ...friend, status } : friend)),
      })),
    updateUserProfile: (userId, patch) =>
      set((state) => ({
        friends: state.friends.map((friend) => patchPerson(friend, userId, patch)),
        incomingRequests: state.incomingRequests.map((request) => patchRequest(request, userId, patch)),
        outgoingRequests: state.outgoingRequests.map((request) => patchRequest(request, userId, patch)),
        blockedUsers: state.blockedUsers.map((user: BlockedUser) => patchPerson(user, userId, patch)),
        blockedByUsers: state.blockedByUsers.map((user: BlockedUser) => patchPerson(user, userId, patch)),
        searchResults: state.searchResults.map((result) => patchPerson(result, userId, patch)),
      })),
    removeFriend: (userId) =>
      set((state) => {
        const friends = state.friends.filter((friend) => friend.userId !== userId);
        return { friends, searchResults: reconcileSearchResults(state.searchResults, { ...state, friends }) };
      }),
    setSearchQuery: (query) => set({ searchQuery: query }),
    setSearchResults: (results) => set({ searchResults: results }),
    setSearchLoading: (loading) => set({ searchLoading: loading }),
    clearSearch: () => set({ searchQuery: '', searchResults: [], searchLoading: false }),
    reset: () => set(initialState()),
  }));
}

/** The session's one friends store. */
export const useFriendsStore = createFriendsStore();
