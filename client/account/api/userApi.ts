import { api, enc } from './client';
import type { CustomEmoji } from '../records/community';
import type { UploadSession } from '../records/messages';
import type { PresenceStatus } from '../records/presence';
import type { ProfileSummary, UserNote } from '../records/social';
import { normalizeUser, type User } from '../records/user';
import type { UploadRequest } from './serverApi';

export interface UserUpdate {
  status?: PresenceStatus;
  displayName?: string;
  allowDirectMessagesFromNonFriends?: boolean;
}

export const userApi = {
  getMe: async (): Promise<User> => normalizeUser((await api.get('/users/me')).data),
  updateMe: async (update: UserUpdate): Promise<User> => {
    const body = update.displayName === undefined ? update : { ...update, displayName: update.displayName.trim() };
    return normalizeUser((await api.patch('/users/me', body)).data);
  },
  createAvatarUploadSession: async (upload: UploadRequest): Promise<UploadSession> =>
    (await api.post('/users/me/avatar/upload-session', upload)).data,
  finalizeAvatarUpload: async (objectKey: string): Promise<User> =>
    normalizeUser((await api.post('/users/me/avatar/complete', { objectKey })).data),
  deleteAvatar: async (): Promise<User> => normalizeUser((await api.delete('/users/me/avatar')).data),
  getEmojis: async (): Promise<CustomEmoji[]> => (await api.get('/users/me/emojis')).data,
  getProfileSummary: async (userId: string): Promise<ProfileSummary> =>
    (await api.get(`/users/${enc(userId)}/profile`)).data,
  getNote: async (userId: string): Promise<UserNote> => (await api.get(`/users/${enc(userId)}/note`)).data,
  saveNote: async (userId: string, content: string): Promise<UserNote> =>
    (await api.put(`/users/${enc(userId)}/note`, { content: content.trim() })).data,
};
