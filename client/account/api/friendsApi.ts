import { api, enc } from './client';
import { normalizeFriendsOverview, type FriendsOverview, type UserSearchResult } from '../records/social';

export const friendsApi = {
  getOverview: async (): Promise<FriendsOverview> => normalizeFriendsOverview((await api.get('/friends')).data),
  search: async (q: string): Promise<UserSearchResult[]> => (await api.get('/friends/search', { params: { q } })).data,
  sendRequest: async (targetUserId: string) => {
    await api.post('/friends/requests', { targetUserId });
  },
  acceptRequest: async (friendshipId: string) => {
    await api.post(`/friends/requests/${enc(friendshipId)}/accept`);
  },
  rejectRequest: async (friendshipId: string): Promise<void> => {
    await api.post(`/friends/requests/${enc(friendshipId)}/reject`);
  },
  cancelRequest: async (friendshipId: string): Promise<void> => {
    await api.delete(`/friends/requests/${enc(friendshipId)}`);
  },
  removeFriend: async (userId: string): Promise<void> => {
    await api.delete(`/friends/${enc(userId)}`);
  },
  blockUser: async (targetUserId: string) => {
    await api.post('/friends/blocks', { targetUserId });
  },
  unblockUser: async (userId: string): Promise<void> => {
    await api.delete(`/friends/blocks/${enc(userId)}`);
  },
};
