// The session as kept in local storage: the token pair and the signed-in user.
import { normalizeUser, type User } from '../records/user';

export const ACCESS_TOKEN_KEY = 'accessToken';
export const REFRESH_TOKEN_KEY = 'refreshToken';
export const USER_KEY = 'user';
export const VOICE_RESUME_KEY = 'murmika.voice.resume';

function read(key: string): string | null {
  try {
    const value = localStorage.getItem(key)?.trim();
    return value ? value : null;
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    console.warn('[app] session storage unavailable');
  }
}

export const storedAccessToken = (): string | null => read(ACCESS_TOKEN_KEY);
export const storedRefreshToken = (): string | null => read(REFRESH_TOKEN_KEY);

export function storeSession(user: User, accessToken: string, refreshToken: string): void {
  write(ACCESS_TOKEN_KEY, accessToken);
  write(REFRESH_TOKEN_KEY, refreshToken);
  write(USER_KEY, JSON.stringify(user));
}

export function storeUser(user: User): void {
  write(USER_KEY, JSON.stringify(user));
}

/** The stored user with defaults for missing fields; null when absent or unreadable. */
export function storedUser(): User | null {
  const raw = read(USER_KEY);
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
    return normalizeUser(parsed);
  } catch {
    return null;
  }
}

export function currentUserId(): string | null {
  const user = storedUser();
  return user && user.id !== '' ? user.id : null;
}

export function clearStoredSession(): void {
  for (const key of [ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY, USER_KEY]) {
    try {
      localStorage.removeItem(key);
    } catch {
      // Nothing stored that could be removed.
    }
  }
  try {
    sessionStorage.removeItem(VOICE_RESUME_KEY);
  } catch {
    // Same.
  }
}
