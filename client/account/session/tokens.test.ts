import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../api/client';
import { fakeHttp, tokenExpiringIn } from '../../test/fakeHttp';
import { useAuthStore } from './authStore';
import { logout } from './logout';
import { plainHttp } from './plainHttp';
import { registerLogoutReset, registerRealtimeControl, setDocumentReload } from './sessionHooks';
import { expiresWithin, tokenExpiry } from './tokenExpiry';
import { authorizedFetch, getAccessToken, refreshSession, resetRefreshGateForTesting } from './tokens';

const USER = { id: 'u1', username: 'ada', displayName: 'Ada', email: 'ada@example.org' };

function storeTokens(access: string | null, refresh: string | null) {
  if (access !== null) localStorage.setItem('accessToken', access);
  if (refresh !== null) localStorage.setItem('refreshToken', refresh);
  localStorage.setItem('user', JSON.stringify(USER));
}

function useService(routes: Parameters<typeof fakeHttp>[0]) {
  const service = fakeHttp(routes);
  api.defaults.adapter = service.adapter;
  plainHttp.defaults.adapter = service.adapter;
  return service;
}

const restart = vi.fn(async () => undefined);
const stop = vi.fn(async () => undefined);
const reload = vi.fn();

beforeEach(() => {
  resetRefreshGateForTesting();
  restart.mockClear();
  stop.mockClear();
  reload.mockClear();
  registerRealtimeControl({ stop, restart });
  setDocumentReload(reload);
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

afterEach(() => vi.unstubAllGlobals());

describe('token expiry', () => {
  it.each([
    ['readable claims', tokenExpiringIn(100), false, true],
    ['no payload segment', 'opaque-token', true, false],
    ['payload that is not JSON', 'a.bm90LWpzb24.c', true, false],
    ['exp that is not a number', `a.${btoa('{"exp":"soon"}')}.c`, true, false],
  ])('%s', (_name, token, unreadable, expiringWithin120) => {
    expect(tokenExpiry(token) === null).toBe(unreadable);
    expect(expiresWithin(token, 120)).toBe(expiringWithin120);
  });
});

describe('refresh', () => {
  it('ten requests with a token expiring in 30 s share one refresh and all carry the new token', async () => {
    const fresh = tokenExpiringIn(3600);
    storeTokens(tokenExpiringIn(30), 'refresh-1');
    const service = useService({
      'POST /auth/refresh': async () => {
        await new Promise((resolve) => setTimeout(resolve, 5));
        return { status: 200, data: { user: USER, accessToken: fresh, refreshToken: 'refresh-2' } };
      },
      'GET /servers': () => ({ status: 200, data: [] }),
    });

    await Promise.all(Array.from({ length: 10 }, () => api.get('/servers')));

    expect(service.requests.filter((request) => request.url === '/auth/refresh')).toHaveLength(1);
    const calls = service.requests.filter((request) => request.url === '/servers');
    expect(calls).toHaveLength(10);
    expect(calls.every((request) => request.authorization === `Bearer ${fresh}`)).toBe(true);
    expect(localStorage.getItem('refreshToken')).toBe('refresh-2');
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });

  it('restarts the hub once after a refresh that any caller asked to restart for', async () => {
    storeTokens(tokenExpiringIn(10), 'refresh-1');
    useService({
      'POST /auth/refresh': () => ({
        status: 200,
        data: { user: USER, accessToken: tokenExpiringIn(3600), refreshToken: 'r2' },
      }),
    });
    await Promise.all([refreshSession(), refreshSession({ restartRealtime: true }), refreshSession()]);
    expect(restart).toHaveBeenCalledTimes(1);
  });

  it('does not use a stored refresh token without an access token', async () => {
    storeTokens(null, 'refresh-1');
    const service = useService({});
    expect(await getAccessToken()).toBeNull();
    expect(service.requests).toHaveLength(0);
  });

  it('takes the pair another tab rotated while this one waited, instead of sending the replaced token', async () => {
    const fresh = tokenExpiringIn(3600);
    storeTokens(tokenExpiringIn(5), 'refresh-1');
    const service = useService({
      'POST /auth/refresh': () => ({ status: 401, data: { code: 'auth.refresh_token_invalid' } }),
    });
    // Another tab holds the refresh lock and rotates the shared pair before this tab gets it.
    const request = vi.fn(async (_name: string, run: () => Promise<unknown>) => {
      localStorage.setItem('accessToken', fresh);
      localStorage.setItem('refreshToken', 'refresh-2');
      return run();
    });
    vi.stubGlobal('navigator', { ...navigator, locks: { request } });
    expect(await getAccessToken()).toBe(fresh);
    expect(request).toHaveBeenCalledTimes(1);
    expect(service.requests.filter((sent) => sent.url === '/auth/refresh')).toHaveLength(0);
    expect(localStorage.getItem('refreshToken')).toBe('refresh-2');
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });

  it('a failed refresh yields null', async () => {
    storeTokens(tokenExpiringIn(5), 'refresh-1');
    useService({ 'POST /auth/refresh': () => ({ status: 401, data: { code: 'auth.refresh_token_invalid' } }) });
    expect(await getAccessToken()).toBeNull();
  });
});

describe('authorizedFetch', () => {
  it('retries once with a forced refresh after a 401 and keeps other headers', async () => {
    storeTokens('undecodable-token', 'refresh-1');
    const fresh = tokenExpiringIn(3600);
    useService({
      'POST /auth/refresh': () => ({ status: 200, data: { user: USER, accessToken: fresh, refreshToken: 'r2' } }),
    });
    const seen: { auth: string | null; type: string | null }[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (_url: string, init: RequestInit) => {
        const headers = new Headers(init.headers);
        seen.push({ auth: headers.get('Authorization'), type: headers.get('Content-Type') });
        return new Response(null, { status: seen.length === 1 ? 401 : 204 });
      }),
    );
    const response = await authorizedFetch('/api/notifications/read', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
    });
    expect(response?.status).toBe(204);
    expect(seen).toEqual([
      { auth: 'Bearer undecodable-token', type: 'application/json' },
      { auth: `Bearer ${fresh}`, type: 'application/json' },
    ]);
    expect(restart).toHaveBeenCalledTimes(1);
  });

  it('sends nothing without a token', async () => {
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    expect(await authorizedFetch('/api/friends')).toBeNull();
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('sign-out', () => {
  it('removes every session key, the presence choice and the voice resume record, and resets stores', async () => {
    storeTokens('a', 'r');
    localStorage.setItem('presencePreference', 'dnd');
    localStorage.setItem('murmika-settings', '{"state":{},"version":0}');
    sessionStorage.setItem('murmika.voice.resume', '{}');
    const reset = vi.fn();
    registerLogoutReset('example', reset);
    useAuthStore.getState().initFromStorage();

    await logout();

    for (const key of ['accessToken', 'refreshToken', 'user', 'presencePreference']) {
      expect(localStorage.getItem(key)).toBeNull();
    }
    expect(sessionStorage.getItem('murmika.voice.resume')).toBeNull();
    expect(localStorage.getItem('murmika-settings')).not.toBeNull();
    expect(stop).toHaveBeenCalled();
    expect(reset).toHaveBeenCalled();
    expect(useAuthStore.getState()).toMatchObject({ user: null, isAuthenticated: false });
  });

  it.each<[string, Parameters<typeof fakeHttp>[0][string]]>([
    ['ends the session', () => ({ status: 204 })],
    ['has no such route', () => ({ status: 404, data: { code: 'not_found' } })],
    ['cannot be reached', () => 'network-error'],
    ['never answers', () => new Promise(() => undefined)],
  ])('asks the service to end the session and signs out when it %s', async (_name, answer) => {
    const service = useService({ 'POST /auth/logout': answer });
    storeTokens('a', 'r');
    useAuthStore.getState().initFromStorage();

    await logout();

    expect(service.requests).toContainEqual(expect.objectContaining({ method: 'POST', url: '/auth/logout', body: { token: 'r' } }));
    expect(localStorage.getItem('refreshToken')).toBeNull();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });
});

describe('stored session', () => {
  it.each([
    ['user and token', () => storeTokens('a', 'r'), true],
    ['user without token', () => localStorage.setItem('user', JSON.stringify(USER)), false],
    ['unreadable user', () => (localStorage.setItem('accessToken', 'a'), localStorage.setItem('user', '{broken')), false],
    ['blank token', () => (localStorage.setItem('accessToken', '   '), localStorage.setItem('user', '{}')), false],
  ])('%s', (_name, arrange, signedIn) => {
    arrange();
    useAuthStore.getState().initFromStorage();
    expect(useAuthStore.getState().isAuthenticated).toBe(signedIn);
  });

  it('fills defaults for fields a stored user lacks', () => {
    localStorage.setItem('accessToken', 'a');
    localStorage.setItem('user', JSON.stringify({ id: 'u1', status: 'invisible' }));
    useAuthStore.getState().initFromStorage();
    expect(useAuthStore.getState().user).toEqual({
      id: 'u1',
      username: '',
      displayName: '',
      email: '',
      avatarUrl: null,
      status: 'offline',
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    });
  });
});
