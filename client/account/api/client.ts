// The REST client: rooted at the API base, JSON both ways, with the session rules built in as
// interceptors (bearer token, one refresh and retry on 401, sign-out when the platform bars us).
import axios, { isAxiosError, type AxiosError, type InternalAxiosRequestConfig } from 'axios';
import { apiBase } from '../../foundation/config/endpoints';
import { clearStoredSession } from '../session/tokenStorage';
import { reload, stopRealtime } from '../session/sessionHooks';
import {
  forceLogout,
  getAccessToken,
  refreshSession,
  refreshWasUnavailable,
  REQUEST_MIN_VALIDITY_SECONDS,
} from '../session/tokens';

const REFRESH_PATH = '/auth/refresh';
const PLATFORM_BAN_MARKERS = ['platform genelinde', 'platform-wide'];

interface RetriableConfig extends InternalAxiosRequestConfig {
  _retried?: boolean;
}

export const api = axios.create({ headers: { 'Content-Type': 'application/json' } });

api.interceptors.request.use(async (config) => {
  config.baseURL = config.baseURL ?? apiBase();
  const token = await getAccessToken({ minValiditySeconds: REQUEST_MIN_VALIDITY_SECONDS });
  if (token) config.headers.set('Authorization', `Bearer ${token}`);
  return config;
});

function isPlatformBan(error: AxiosError): boolean {
  const data: unknown = error.response?.data;
  if (typeof data !== 'object' || data === null) return false;
  const message = (data as { message?: unknown }).message;
  return typeof message === 'string' && PLATFORM_BAN_MARKERS.some((marker) => message.includes(marker));
}

async function onFailure(error: unknown): Promise<unknown> {
  if (!isAxiosError(error) || !error.response || !error.config) throw error;
  const config = error.config as RetriableConfig;
  const status = error.response.status;

  // A request that went out without a token (sign-in, registration) cannot be helped by a
  // refresh: its 401 is the answer itself, e.g. wrong credentials.
  const carriedToken = config.headers.has('Authorization');
  if (status === 401 && carriedToken && !config._retried && !(config.url ?? '').includes(REFRESH_PATH)) {
    config._retried = true;
    let refreshed = null;
    try {
      refreshed = await refreshSession({ restartRealtime: true });
    } catch {
      refreshed = null;
    }
    // Only a refused refresh ends the session; a service that is down or failing (5xx) may
    // well honour the same token later, so the request just fails.
    if (!refreshed) {
      if (refreshWasUnavailable()) throw error;
      return forceLogout();
    }
    config.headers.set('Authorization', `Bearer ${refreshed.accessToken}`);
    return api.request(config);
  }

  if (status === 403 && isPlatformBan(error)) {
    await stopRealtime();
    clearStoredSession();
    reload();
  }
  throw error;
}

api.interceptors.response.use((response) => response, onFailure);

/** Query parameters whose value is absent are not sent. */
export function query(
  params: Record<string, string | number | boolean | null | undefined>,
): Record<string, string | number | boolean> {
  const present: Record<string, string | number | boolean> = {};
  for (const [name, value] of Object.entries(params)) if (value !== undefined && value !== null) present[name] = value;
  return present;
}

/** Trimmed text, or null when nothing is left. */
export function trimmedOrNull(value: string | null | undefined): string | null {
  const trimmed = (value ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

/** One path segment. Identifiers are URL-safe already; codes from links might not be. */
export const enc = (segment: string): string => encodeURIComponent(segment);
