import { beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../account/api/client';
import { useServerStore } from '../servers/serverStore';
import { server } from '../testing/communityFactory';
import { fakeHttp, tokenExpiringIn, type Route } from '../../test/fakeHttp';
import {
  registerWorkspaceHooks,
  resetWorkspaceHooksForTesting,
  startWorkspace,
} from '../../account/workspace/workspaceStartup';
import { joinInvite } from './inviteJoin';

const ok =
  (data: unknown): Route =>
  () => ({ status: 200, data });
const JOINED = server('s9', { name: 'Joined place' });

describe('joining an invite from a link', () => {
  const selectServer = vi.fn();

  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    localStorage.setItem('accessToken', tokenExpiringIn(3600));
    resetWorkspaceHooksForTesting();
    selectServer.mockClear();
    registerWorkspaceHooks({ selectServer });
    useServerStore.getState().reset();
    useServerStore.getState().setServers([server('s1')]);
  });

  it.each<{ name: string; routes: Record<string, Route> }>([
    { name: 'a new membership', routes: { 'POST /invites/c/join': ok(JOINED) } },
    {
      name: 'an existing membership',
      routes: {
        'POST /invites/c/join': () => ({ status: 409, data: { code: 'invites.already_member' } }),
        'GET /invites/c': ok({ serverId: 's9', serverName: 'Joined place', memberCount: 2 }),
        'GET /servers/s9': ok(JOINED),
      },
    },
  ])('lists the server before opening it after $name', async ({ routes }) => {
    api.defaults.adapter = fakeHttp(routes).adapter;
    await joinInvite('c');
    expect(useServerStore.getState().servers.map((entry) => entry.id)).toEqual(['s1', 's9']);
    expect(selectServer).toHaveBeenCalledWith(JOINED);
  });

  it('waits for the workspace start-up, so its server list and first server do not replace the joined one', async () => {
    let answerServerList: (servers: unknown[]) => void = () => undefined;
    const heldList = new Promise<unknown[]>((resolve) => {
      answerServerList = resolve;
    });
    api.defaults.adapter = fakeHttp({
      'GET /servers': async () => ({ status: 200, data: await heldList }),
      'POST /invites/c/join': ok(JOINED),
    }).adapter;
    registerWorkspaceHooks({ storeServers: (servers) => useServerStore.getState().setServers(servers) });
    const startup = startWorkspace();
    const joined = joinInvite('c');
    await new Promise((resolve) => setTimeout(resolve, 20));
    answerServerList([server('s1')]);
    await Promise.all([startup, joined]);
    expect(useServerStore.getState().servers.map((entry) => entry.id)).toEqual(['s1', 's9']);
    expect(selectServer).toHaveBeenLastCalledWith(JOINED);
  });
});
