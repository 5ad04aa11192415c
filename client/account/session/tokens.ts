// Handing out a usable access token: refreshing the pair at most once at a time, restarting the
// hub after a refresh when any caller asked for it, and signing out when nothing helps.
import { apiBase } from '../../foundation/config/endpoints';
import { readAuthResponse, type AuthResponse } from '../records/user';
import { useAuthStore } from './authStore';
import { plainHttp } from './plainHttp';
import { clearStoredSession, storedAccessToken, storedRefreshToken, storedUser, storeSession } from './tokenStorage';
import { expiresWithin } from './tokenExpiry';
import { reload, restartRealtime, stopRealtime } from './sessionHooks';

export const DEFAULT_MIN_VALIDITY_SECONDS = 60;
export const REQUEST_MIN_VALIDITY_SECONDS = 45;
export const SHORT_MIN_VALIDITY_SECONDS = 30;
export const FORCED_REFRESH_MIN_VALIDITY_SECONDS = 0;

let refreshInFlight: Promise<AuthResponse | null> | null = null;
let restartAfterRefresh = false;
// Whether the last refresh that gave no pair failed for want of an answer or with a 5xx (the
// session may well be fine: a restart, a full disk) rather than by a refusal of the token.
let lastRefreshUnavailable = false;

function refusalStatus(error: unknown): boolean {
  const status = (error as { response?: { status?: unknown } } | null)?.response?.status;
  return typeof status === 'number' && status < 500;
}

async function runRefresh(refreshToken: string): Promise<AuthResponse | null> {
  try {
    const answer = await plainHttp.post(apiBase() + '/auth/refresh', { token: refreshToken });
    const auth = readAuthResponse(answer.data);
    lastRefreshUnavailable = false;
    if (!auth) throw new Error('refresh answer without tokens');
    storeSession(auth.user, auth.accessToken, auth.refreshToken);
    useAuthStore.setState({ user: auth.user, isAuthenticated: true });
    const restart = restartAfterRefresh;
    restartAfterRefresh = false;
    if (restart) await restartRealtime();
    return auth;
  } catch (error) {
    restartAfterRefresh = false;
    lastRefreshUnavailable = !refusalStatus(error) && !(error instanceof Error && error.message === 'refresh answer without tokens');
    return null;
  }
}

// Tabs of one account share the token pair in local storage. The service ends a session when an
// already replaced refresh token is presented, so one tab refreshes at a time, and a tab that
// waited takes the pair another tab got meanwhile instead of sending the token it replaced.
const REFRESH_LOCK = 'murmika.session-refresh';

interface LockManagerLike {
  request<T>(name: string, run: () => Promise<T>): Promise<T>;
}

function lockManager(): LockManagerLike | null {
  const locks = (navigator as Navigator & { locks?: LockManagerLike }).locks;
  return locks && typeof locks.request === 'function' ? locks : null;
}

async function takeRotatedPair(refreshToken: string): Promise<AuthResponse | null> {
  const accessToken = storedAccessToken();
  const user = storedUser();
  if (accessToken === null || user === null || expiresWithin(accessToken, 0)) return runRefresh(refreshToken);
  useAuthStore.setState({ user, isAuthenticated: true });
  const restart = restartAfterRefresh;
  restartAfterRefresh = false;
  lastRefreshUnavailable = false;
  if (restart) await restartRealtime();
  return { user, accessToken, refreshToken };
}

function refreshAcrossTabs(sent: string): Promise<AuthResponse | null> {
  const locks = lockManager();
  if (!locks) return runRefresh(sent);
  let granted = false;
  return locks
    .request(REFRESH_LOCK, async () => {
      granted = true;
      const current = storedRefreshToken();
      if (current === null) return null;
      return current === sent ? runRefresh(current) : takeRotatedPair(current);
    })
    .catch(() => (granted ? null : runRefresh(sent)));
}

/** True when the last failed refresh got no answer or a 5xx: no reason to end the session. */
export function refreshWasUnavailable(): boolean {
  return lastRefreshUnavailable;
}

export function refreshSession(options: { restartRealtime?: boolean } = {}): Promise<AuthResponse | null> {
  const refreshToken = storedRefreshToken();
  if (refreshToken === null) return Promise.resolve(null);
  if (options.restartRealtime) restartAfterRefresh = true;
  if (refreshInFlight) return refreshInFlight;
  const flight = refreshAcrossTabs(refreshToken).finally(() => {
    refreshInFlight = null;
  });
  refreshInFlight = flight;
  return flight;
}

export interface AccessTokenOptions {
  forceRefresh?: boolean;
  minValiditySeconds?: number;
  restartRealtime?: boolean;
}

export async function getAccessToken(options: AccessTokenOptions = {}): Promise<string | null> {
  const { forceRefresh = false, minValiditySeconds = DEFAULT_MIN_VALIDITY_SECONDS } = options;
  const token = storedAccessToken();
  if (token === null) return null;
  if (!forceRefresh && !expiresWithin(token, minValiditySeconds)) return token;
  const refreshed = await refreshSession({ restartRealtime: options.restartRealtime ?? false });
  return refreshed?.accessToken ?? null;
}

export interface AuthorizedFetchOptions {
  minValiditySeconds?: number;
  retryUnauthorized?: boolean;
  restartRealtimeOnRefresh?: boolean;
}

function withBearer(init: RequestInit, token: string): RequestInit {
  const headers = new Headers(init.headers);
  headers.set('Authorization', `Bearer ${token}`);
  return { ...init, headers };
}

/** For the few calls outside the REST client; null when no token can be had. */
export async function authorizedFetch(
  url: string,
  init: RequestInit = {},
  options: AuthorizedFetchOptions = {},
): Promise<Response | null> {
  const {
    minValiditySeconds = DEFAULT_MIN_VALIDITY_SECONDS,
    retryUnauthorized = true,
    restartRealtimeOnRefresh = true,
  } = options;
  const token = await getAccessToken({ minValiditySeconds });
  if (token === null) return null;
  const first = await fetch(url, withBearer(init, token));
  if (!retryUnauthorized || first.status !== 401) return first;
  const fresh = await getAccessToken({
    forceRefresh: true,
    minValiditySeconds: FORCED_REFRESH_MIN_VALIDITY_SECONDS,
    restartRealtime: restartRealtimeOnRefresh,
  });
  if (fresh === null) return first;
  return fetch(url, withBearer(init, fresh));
}

/** Ends a session the service no longer honours: the document reloads, the caller never resumes. */
export async function forceLogout(): Promise<never> {
  await stopRealtime();
  clearStoredSession();
  reload();
  return new Promise<never>(() => {});
}

/** The refresh gate's state, for tests that start each case from scratch. */
export function resetRefreshGateForTesting(): void {
  refreshInFlight = null;
  restartAfterRefresh = false;
  lastRefreshUnavailable = false;
}
