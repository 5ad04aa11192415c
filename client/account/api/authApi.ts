import { api } from './client';
import { readAuthResponse, type AuthResponse } from '../records/user';
import { normalizeLegalCatalog, type LegalCatalog } from '../records/legal';

export interface RegisterRequest {
  username: string;
  displayName?: string;
  email: string;
  password: string;
  acceptedLegalDocuments: { slug: string; version: string }[];
}

function authAnswer(data: unknown): AuthResponse {
  const auth = readAuthResponse(data);
  if (!auth) throw new Error('auth answer without tokens');
  return auth;
}

export const authApi = {
  register: async (request: RegisterRequest): Promise<AuthResponse> => {
    const displayName = request.displayName?.trim();
    const body = { ...request, displayName: displayName ? displayName : undefined };
    return authAnswer((await api.post('/auth/register', body)).data);
  },
  login: async (identifier: string, password: string): Promise<AuthResponse> =>
    authAnswer((await api.post('/auth/login', { identifier, password })).data),
  exchangeHandoff: async (code: string): Promise<AuthResponse> =>
    authAnswer((await api.post('/auth/handoff/exchange', { code })).data),
  refresh: async (token: string): Promise<AuthResponse> =>
    authAnswer((await api.post('/auth/refresh', { token })).data),
};

export const legalApi = {
  getCatalog: async (): Promise<LegalCatalog> => normalizeLegalCatalog((await api.get('/legal/catalog')).data),
};
