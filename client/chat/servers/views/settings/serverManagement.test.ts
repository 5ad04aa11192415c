import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand';
import { channel, server } from '../../../testing/communityFactory';
import { createServerStore, type ServerStore } from '../../serverStore';
import { createServerManagement, validServerName, type ServerManagementDeps } from './serverManagement';

let store: StoreApi<ServerStore>;
let deps: ServerManagementDeps;
let calls: string[];

function setUp(options: { workspace?: 'server' | 'friends'; refuse?: boolean } = {}) {
  store = createServerStore();
  store.getState().setServers([server('s1', { name: 'One' }), server('s2', { name: 'Two' }), server('s3')]);
  store
    .getState()
    .setChannels('s2', [channel('t1', { serverId: 's2' }), channel('v1', { serverId: 's2', type: 'voice' })]);
  store.getState().setActiveServer('s2');
  calls = [];
  const refusal = () => Promise.reject(new Error('refused'));
  deps = {
    servers: store,
    api: {
      create: vi.fn(async (name: string) => server('new', { name })),
      update: vi.fn(async (id: string, name: string) => server(id, { name })),
      delete: vi.fn(async (id: string) => (options.refuse ? refusal() : void calls.push(`delete ${id}`))),
      leave: vi.fn(async (id: string) => (options.refuse ? refusal() : void calls.push(`leave ${id}`))),
      createIconUploadSession: vi.fn(async () => ({ uploadUrl: 'u', objectKey: 'icon-key', fields: {} })),
      finalizeIconUpload: vi.fn(async (id: string, key: string) => server(id, { iconUrl: `/${key}` })),
      deleteIcon: vi.fn(async (id: string) => server(id, { iconUrl: null })),
      createBackgroundUploadSession: vi.fn(async () => ({ uploadUrl: 'u', objectKey: 'bg-key', fields: {} })),
      finalizeBackgroundUpload: vi.fn(async (id: string, key: string) => server(id, { backgroundUrl: `/${key}` })),
      deleteBackground: vi.fn(async (id: string) => server(id, { backgroundUrl: null })),
    },
    reloadStructure: vi.fn(async (id: string) => void calls.push(`reload ${id}`)),
    uploadFile: async (_file, flow) =>
      flow.complete((await flow.createSession({ fileName: 'a.png', contentType: 'image/png', size: 1 })).objectKey),
    leaveVoiceIn: vi.fn(async (ids: ReadonlySet<string>) => void calls.push(`voice ${[...ids].join(',')}`)),
    leaveServerGroup: (id) => void calls.push(`group ${id}`),
    isServerWorkspace: () => (options.workspace ?? 'server') === 'server',
    openServer: vi.fn(async (id: string) => void calls.push(`open ${id}`)),
    openHome: () => void calls.push('home'),
  };
  return createServerManagement(deps);
}

beforeEach(() => setUp());

describe('leaving and deleting a server', () => {
  it.each<[string, 'leave' | 'delete', 'rail' | 'panel', 'server' | 'friends', string | null, string]>([
    [
      'leaving the server on screen from the rail opens the first remaining one',
      'leave',
      'rail',
      'server',
      's1',
      'open s1',
    ],
    ['deleting from the rail while in the friends workspace stays there', 'delete', 'rail', 'friends', 's1', ''],
    ['leaving from the panel menu goes home', 'leave', 'panel', 'server', 's1', 'home'],
    ['deleting from the panel menu goes home', 'delete', 'panel', 'server', 's1', 'home'],
  ])('%s', async (_name, removal, origin, workspace, firstLeft, landing) => {
    const management = setUp({ workspace });
    await management.removeServer('s2', removal, origin);
    expect(calls.slice(0, 3)).toEqual(['voice v1', `${removal} s2`, 'group s2']);
    expect(calls.slice(3).join()).toBe(landing);
    const state = store.getState();
    expect(state.servers.map((entry) => entry.id)).not.toContain('s2');
    expect(state.servers[0]?.id ?? null).toBe(firstLeft);
    expect(state.channels.s2).toBeUndefined();
  });

  it('removing a server that is not on screen does not open another', async () => {
    const management = setUp();
    await management.removeServer('s3', 'leave', 'rail');
    expect(calls).not.toContain('open s1');
    expect(store.getState().activeServerId).toBe('s2');
  });

  it.each(['leave', 'delete'] as const)('a refused %s keeps the server and the selection', async (removal) => {
    const management = setUp({ refuse: true });
    await expect(management.removeServer('s2', removal, 'rail')).rejects.toThrow('refused');
    expect(store.getState().servers.map((entry) => entry.id)).toEqual(['s1', 's2', 's3']);
    expect(store.getState().activeServerId).toBe('s2');
    expect(calls.filter((call) => call.startsWith('group') || call.startsWith('open'))).toEqual([]);
  });
});

describe('creating and editing a server', () => {
  it('appends a created server without opening it', async () => {
    const management = setUp();
    await management.createServer('  Deep Circuit  ');
    expect(deps.api.create).toHaveBeenCalledWith('Deep Circuit');
    expect(store.getState().servers.at(-1)?.name).toBe('Deep Circuit');
    expect(store.getState().activeServerId).toBe('s2');
  });

  it.each([
    ['', null],
    ['   ', null],
    ['x'.repeat(101), null],
    [` ${'x'.repeat(100)} `, 'x'.repeat(100)],
    ['Deep Circuit', 'Deep Circuit'],
  ])('server name %j is %j', (name, expected) => {
    expect(validServerName(name)).toBe(expected);
  });

  it('never sends a blank name', async () => {
    const management = setUp();
    await expect(management.createServer('  ')).rejects.toThrow();
    await expect(management.renameServer('s1', '')).rejects.toThrow();
    expect(deps.api.create).not.toHaveBeenCalled();
    expect(deps.api.update).not.toHaveBeenCalled();
  });

  it.each<['icon' | 'background', string, string]>([
    ['icon', 'iconUrl', '/icon-key'],
    ['background', 'backgroundUrl', '/bg-key'],
  ])('an uploaded %s replaces the stored server and reloads, and removing it clears it', async (image, field, url) => {
    const management = setUp();
    await management.uploadImage('s1', image, new File(['x'], 'a.png', { type: 'image/png' }));
    expect(store.getState().servers[0]).toMatchObject({ [field]: url });
    expect(calls).toContain('reload s1');
    await management.removeImage('s1', image);
    expect(store.getState().servers[0]).toMatchObject({ [field]: null });
  });

  it('a rename replaces the stored server, then reloads its structure', async () => {
    const management = setUp();
    await management.renameServer('s1', ' New name ');
    expect(deps.api.update).toHaveBeenCalledWith('s1', 'New name');
    expect(store.getState().servers[0].name).toBe('New name');
    expect(calls).toEqual(['reload s1']);
  });
});
