// The signed-in user and the auth response that carries it.
import { readPresence, type PresenceStatus } from './presence';

export interface User {
  id: string;
  username: string;
  displayName: string;
  email: string;
  avatarUrl: string | null;
  status: PresenceStatus;
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
}

export interface AuthResponse {
  user: User;
  accessToken: string;
  refreshToken: string;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** A user record with the defaults for every missing or mistyped field. */
export function normalizeUser(raw: unknown): User {
  const record = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  return {
    id: text(record.id),
    username: text(record.username),
    displayName: text(record.displayName),
    email: text(record.email),
    avatarUrl: typeof record.avatarUrl === 'string' ? record.avatarUrl : null,
    status: readPresence(record.status),
    isPlatformAdmin: record.isPlatformAdmin === true,
    allowDirectMessagesFromNonFriends: record.allowDirectMessagesFromNonFriends !== false,
  };
}

/** An auth response is usable only with both tokens present. */
export function readAuthResponse(raw: unknown): AuthResponse | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const record = raw as Record<string, unknown>;
  const accessToken = typeof record.accessToken === 'string' ? record.accessToken.trim() : '';
  const refreshToken = typeof record.refreshToken === 'string' ? record.refreshToken.trim() : '';
  if (accessToken === '' || refreshToken === '') return null;
  return { user: normalizeUser(record.user), accessToken, refreshToken };
}
