import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHttp, tokenExpiringIn, type Route } from '../../test/fakeHttp';
import { plainHttp } from '../session/plainHttp';
import { registerRealtimeControl, setDocumentReload } from '../session/sessionHooks';
import { resetRefreshGateForTesting } from '../session/tokens';
import { api } from './client';
import { serverApi } from './serverApi';

const USER = { id: 'u1', username: 'ada', displayName: 'Ada', email: 'a@b.c' };
const FRESH = tokenExpiringIn(3600, 'fresh');
const refreshOk: Route = () => ({ status: 200, data: { user: USER, accessToken: FRESH, refreshToken: 'r2' } });
const refreshFails: Route = () => ({ status: 401, data: { code: 'auth.refresh_token_invalid' } });
const refreshDiskFull: Route = () => ({ status: 507, data: { code: 'common.storage_full' } });
const refreshUnreachable: Route = () => 'network-error';

const reload = vi.fn();
const stop = vi.fn(async () => undefined);

function useService(routes: Record<string, Route>) {
  const service = fakeHttp(routes);
  api.defaults.adapter = service.adapter;
  plainHttp.defaults.adapter = service.adapter;
  return service;
}

beforeEach(() => {
  resetRefreshGateForTesting();
  reload.mockClear();
  stop.mockClear();
  setDocumentReload(reload);
  registerRealtimeControl({ stop, restart: async () => undefined });
  localStorage.setItem('accessToken', tokenExpiringIn(3600, 'old'));
  localStorage.setItem('refreshToken', 'r1');
  localStorage.setItem('user', JSON.stringify(USER));
});

interface Case {
  name: string;
  path: string;
  answers: Route[];
  refresh: Route;
  expectOutcome: 'resolves' | 'rejects' | 'hangs';
  refreshes: number;
  sends: number;
  reloads: boolean;
}

const ok: Route = () => ({ status: 200, data: { ok: true } });
const unauthorized: Route = () => ({ status: 401, data: { code: 'auth.authentication_required' } });
const platformBan: Route = () => ({
  status: 403,
  data: { code: 'auth.platform_banned', message: 'Account barred platform-wide' },
});
const turkishBan: Route = () => ({ status: 403, data: { message: 'Hesap platform genelinde kısıtlandı' } });
const forbidden: Route = () => ({ status: 403, data: { code: 'messages.operation_forbidden', message: 'forbidden' } });
const serverError: Route = () => ({ status: 500, data: {} });

const cases: Case[] = [
  {
    name: 'success passes through',
    path: '/servers',
    answers: [ok],
    refresh: refreshOk,
    expectOutcome: 'resolves',
    refreshes: 0,
    sends: 1,
    reloads: false,
  },
  {
    name: '401 refreshes and resends once',
    path: '/servers',
    answers: [unauthorized, ok],
    refresh: refreshOk,
    expectOutcome: 'resolves',
    refreshes: 1,
    sends: 2,
    reloads: false,
  },
  {
    name: '401 after the retry reaches the caller',
    path: '/servers',
    answers: [unauthorized, unauthorized],
    refresh: refreshOk,
    expectOutcome: 'rejects',
    refreshes: 1,
    sends: 2,
    reloads: false,
  },
  {
    name: '401 with a failing refresh signs out',
    path: '/servers',
    answers: [unauthorized],
    refresh: refreshFails,
    expectOutcome: 'hangs',
    refreshes: 1,
    sends: 1,
    reloads: true,
  },
  {
    name: '401 with a refresh the service cannot store (507) keeps the session',
    path: '/servers',
    answers: [unauthorized],
    refresh: refreshDiskFull,
    expectOutcome: 'rejects',
    refreshes: 1,
    sends: 1,
    reloads: false,
  },
  {
    name: '401 with an unreachable refresh keeps the session',
    path: '/servers',
    answers: [unauthorized],
    refresh: refreshUnreachable,
    expectOutcome: 'rejects',
    refreshes: 1,
    sends: 1,
    reloads: false,
  },
  {
    name: '401 on the refresh path never refreshes',
    path: '/auth/refresh',
    answers: [unauthorized],
    refresh: refreshOk,
    expectOutcome: 'rejects',
    refreshes: 0,
    sends: 1,
    reloads: false,
  },
  {
    name: 'platform-wide 403 signs out and fails',
    path: '/servers',
    answers: [platformBan],
    refresh: refreshOk,
    expectOutcome: 'rejects',
    refreshes: 0,
    sends: 1,
    reloads: true,
  },
  {
    name: 'Turkish platform-wide 403 signs out and fails',
    path: '/servers',
    answers: [turkishBan],
    refresh: refreshOk,
    expectOutcome: 'rejects',
    refreshes: 0,
    sends: 1,
    reloads: true,
  },
  {
    name: 'other 403 is passed on',
    path: '/servers',
    answers: [forbidden],
    refresh: refreshOk,
    expectOutcome: 'rejects',
    refreshes: 0,
    sends: 1,
    reloads: false,
  },
  {
    name: '500 is passed on',
    path: '/servers',
    answers: [serverError],
    refresh: refreshOk,
    expectOutcome: 'rejects',
    refreshes: 0,
    sends: 1,
    reloads: false,
  },
];

describe('REST client session rules', () => {
  it.each(cases)('$name', async ({ path, answers, refresh, expectOutcome, refreshes, sends, reloads }) => {
    let call = 0;
    const service = useService({
      'POST /auth/refresh': refresh,
      [`GET ${path}`]: (request) => answers[Math.min(call++, answers.length - 1)](request),
    });
    const outcome = api.get(path).then(
      () => 'resolves',
      () => 'rejects',
    );
    const settled = await Promise.race([outcome, new Promise((resolve) => setTimeout(() => resolve('hangs'), 50))]);
    expect(settled).toBe(expectOutcome);
    const refreshCalls = service.requests.filter(
      (request) => request.url === '/auth/refresh' && request.method === 'POST',
    );
    expect(refreshCalls).toHaveLength(path === '/auth/refresh' ? 0 : refreshes);
    expect(service.requests.filter((request) => request.url === path && request.method === 'GET')).toHaveLength(sends);
    expect(reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
    if (reloads) expect(localStorage.getItem('accessToken')).toBeNull();
  });

  it('sends a request without a token without the header', async () => {
    localStorage.clear();
    const service = useService({ 'GET /legal/catalog': ok });
    await api.get('/legal/catalog');
    expect(service.requests[0].authorization).toBeNull();
  });

  it('resends with the refreshed token', async () => {
    let call = 0;
    const service = useService({
      'POST /auth/refresh': refreshOk,
      'GET /servers': (r) => [unauthorized, ok][call++](r),
    });
    await api.get('/servers');
    expect(service.requests.filter((r) => r.url === '/servers').map((r) => r.authorization)).toEqual([
      expect.stringContaining('Bearer '),
      `Bearer ${FRESH}`,
    ]);
  });
});

describe('request shapes', () => {
  it('asks for the first directory page with only the limit', async () => {
    const service = useService({ 'GET /servers/s1/members/directory': () => ({ status: 200, data: { members: [] } }) });
    await serverApi.getMemberDirectoryPage('s1');
    expect(service.requests[0].params).toEqual({ limit: 120 });
  });

  it('escapes identifiers that are not URL-safe', async () => {
    const service = useService({});
    await serverApi.getServer('../admin').catch(() => undefined);
    expect(service.requests[0].url).toBe('/servers/..%2Fadmin');
  });

  it('writes permission overrides with exactly the five target fields', async () => {
    const service = useService({ 'PUT /servers/s1/channels/c1/permissions': () => ({ status: 204 }) });
    await serverApi.replaceChannelPermissions('s1', 'c1', [
      {
        id: 'o1',
        targetType: 'Role',
        targetRoleId: 'r1',
        targetUserId: null,
        allowPermissions: ['Speak'],
        denyPermissions: [],
      },
    ]);
    expect(service.requests[0].body).toEqual({
      overrides: [
        {
          targetType: 'Role',
          targetRoleId: 'r1',
          targetUserId: null,
          allowPermissions: ['Speak'],
          denyPermissions: [],
        },
      ],
    });
  });
});

describe('requests without a token', () => {
  it('pass a 401 (wrong credentials) to the caller without refreshing or signing out', async () => {
    localStorage.clear();
    const service = useService({ 'POST /auth/login': unauthorized, 'POST /auth/refresh': refreshOk });
    await expect(api.post('/auth/login', { identifier: 'a', password: 'b' })).rejects.toMatchObject({
      response: { status: 401 },
    });
    expect(service.requests.map((request) => request.url)).toEqual(['/auth/login']);
    expect(reload).not.toHaveBeenCalled();
  });
});
