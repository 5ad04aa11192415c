import { api, enc } from './client';
import type { InvitePreview, Server } from '../records/community';

export const inviteApi = {
  get: async (code: string): Promise<InvitePreview> => (await api.get(`/invites/${enc(code)}`)).data,
  join: async (code: string): Promise<Server> => (await api.post(`/invites/${enc(code)}/join`)).data,
};
