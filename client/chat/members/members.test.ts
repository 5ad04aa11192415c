import { describe, expect, it, vi } from 'vitest';
import { member, role, server } from '../testing/communityFactory';
import { createServerStore } from '../servers/serverStore';
import type { HierarchyContext } from '../servers/roleHierarchy';
import type { ServerMember } from '../servers/serverRecords';
import { groupMembers, panelRows } from './memberGroups';
import { memberMenuEntries, type MemberMenuEntry } from './memberMenu';
import { createMemberOperations, type MemberApi } from './memberOperations';
import { timeoutRequest } from './timeoutChoice';
import { mayDragParticipant } from './voiceMove';
import { endButton, firstWindow, nextStep, steppedWindow, showsGroupCounts, wantsStep } from './memberWindow';

const roles = [
  role('base', 0, { isSystemDefault: true }),
  role('admin', 5, { displaySeparately: true, permissions: ['Administrator'] }),
  role('mod', 3, { displaySeparately: true }),
  role('helper', 1),
];

describe('member groups', () => {
  it('puts a member with two displayed roles once, under the higher role, then online and offline', () => {
    const groups = groupMembers(
      [
        member('zoe', { roleIds: ['mod', 'admin'] }),
        member('bob', { roleIds: ['mod'] }),
        member('amy', { roleIds: ['helper'] }),
        member('cat', { status: 'offline', roleIds: ['admin'] }),
        member('abe', { status: 'offline' }),
        member('dan', { status: 'idle' }),
      ],
      roles,
    );
    expect(groups.map((g) => [g.key, g.members.map((m) => m.userId)])).toEqual([
      ['role:admin', ['zoe']],
      ['role:mod', ['bob']],
      ['online', ['amy', 'dan']],
      // Offline: rank first, then name.
      ['offline', ['cat', 'abe']],
    ]);
  });

  it('cuts the rows after the drawn count across groups', () => {
    const groups = groupMembers(
      [member('a', { roleIds: ['mod'] }), member('b'), member('c'), member('d', { status: 'offline' })],
      roles,
    );
    const rows = panelRows(groups, 2);
    expect(rows.map((r) => (r.type === 'heading' ? `#${r.group.key}` : r.member.userId))).toEqual([
      '#role:mod',
      'a',
      '#online',
      'b',
    ]);
  });
});

describe('windowed member list', () => {
  it('draws 120 of 130, then all after one step, then asks the service for the next page', () => {
    let state = { drawn: firstWindow(130), loaded: 130, nextCursor: 'c1' as string | null, loading: false };
    expect(state.drawn).toBe(120);
    expect(endButton(state)).toBe('render');
    expect(nextStep(state)).toBe('draw');
    state = { ...state, drawn: steppedWindow(state) };
    expect(state.drawn).toBe(130);
    expect(nextStep(state)).toBe('fetch');
    expect(endButton(state)).toBe('fetch');
    expect(showsGroupCounts(state)).toBe(false);
    state = { ...state, loading: true };
    expect(nextStep(state)).toBe('none');
    expect(endButton(state)).toBe('loading');
    state = { ...state, loading: false, nextCursor: null };
    expect(endButton(state)).toBe('hidden');
    expect(showsGroupCounts(state)).toBe(true);
  });

  it.each([
    ['far from the end', { scrollTop: 0, scrollHeight: 5000, clientHeight: 600 }, false],
    ['within 240 px of the end', { scrollTop: 4200, scrollHeight: 5000, clientHeight: 600 }, true],
    ['rows not filling the panel', { scrollTop: 0, scrollHeight: 640, clientHeight: 600 }, true],
  ])('steps when %s', (_name, scroll, expected) => {
    expect(wantsStep(scroll)).toBe(expected);
  });

  it('pages through the directory one request at a time and keeps the cursor on failure', async () => {
    const servers = createServerStore();
    const page = (ids: string[], nextCursor: string | null) => ({ members: ids.map((id) => member(id)), nextCursor });
    servers.getState().setMemberDirectory('s1', page(['a', 'b'], 'c1'));
    let resolve: (value: ReturnType<typeof page>) => void = () => undefined;
    const getMemberDirectoryPage = vi.fn(() => new Promise<ReturnType<typeof page>>((r) => (resolve = r)));
    const ops = createMemberOperations({
      servers,
      api: { getMemberDirectoryPage } as unknown as MemberApi,
      reloadStructure: async () => undefined,
    });
    const first = ops.loadNextDirectoryPage('s1');
    await ops.loadNextDirectoryPage('s1');
    expect(getMemberDirectoryPage).toHaveBeenCalledTimes(1);
    expect(getMemberDirectoryPage).toHaveBeenCalledWith('s1', { cursor: 'c1' });
    resolve(page(['b', 'c'], 'c2'));
    await first;
    expect(servers.getState().memberDirectory.s1.map((m) => m.userId)).toEqual(['a', 'b', 'c']);
    expect(servers.getState().memberDirectoryState.s1).toEqual({ nextCursor: 'c2', loading: false });

    getMemberDirectoryPage.mockImplementationOnce(() => Promise.reject(new Error('offline')));
    await expect(ops.loadNextDirectoryPage('s1')).rejects.toThrow('offline');
    expect(servers.getState().memberDirectoryState.s1).toEqual({ nextCursor: 'c2', loading: false });
  });
});

describe('member menu', () => {
  const people: Record<string, ServerMember> = {
    owner: member('owner'),
    admin: member('admin', { roleIds: ['admin'] }),
    mod: member('mod', { roleIds: ['mod'] }),
    peer: member('peer', { roleIds: ['mod'] }),
    helper: member('helper', { roleIds: ['helper'] }),
    plain: member('plain'),
    timedOut: member('timedOut', { timedOutUntil: '2999-01-01T00:00:00.000Z' }),
  };
  const context = (me: string, permissions: string[]): HierarchyContext => ({
    server: server('s1', { ownerId: 'owner', currentUserPermissions: permissions }),
    roles,
    currentUserId: me,
    me: people[me],
  });
  const moderation = ['ManageRoles', 'KickMembers', 'MuteMembers', 'BanMembers', 'TimeoutMembers'];
  const all: MemberMenuEntry[] = ['manageRoles', 'localAudio', 'applyTimeout', 'serverMute', 'ban', 'kick'];

  it.each<[string, string, string[], MemberMenuEntry[]]>([
    ['owner', 'plain', [], all],
    ['owner', 'admin', [], all],
    ['owner', 'owner', [], ['manageRoles']],
    ['owner', 'timedOut', [], ['manageRoles', 'localAudio', 'clearTimeout', 'serverMute', 'ban', 'kick']],
    ['mod', 'helper', moderation, all],
    ['mod', 'peer', moderation, ['localAudio']],
    ['mod', 'admin', moderation, ['localAudio']],
    ['mod', 'owner', moderation, ['localAudio']],
    ['mod', 'mod', moderation, ['manageRoles']],
    ['mod', 'plain', ['KickMembers'], ['localAudio', 'kick']],
    ['mod', 'plain', ['MuteMembers', 'BanMembers'], ['localAudio', 'serverMute', 'ban']],
    ['admin', 'mod', ['Administrator'], all],
    ['admin', 'owner', ['Administrator'], ['localAudio']],
    ['plain', 'helper', [], ['localAudio']],
    ['plain', 'plain', [], []],
  ])('%s on %s holding %j', (me, target, permissions, expected) => {
    expect(memberMenuEntries(context(me, permissions), people[target])).toEqual(expected);
  });
});

describe('optimistic member changes', () => {
  it('puts roles, mute and the mention preference back when the service refuses', async () => {
    const servers = createServerStore();
    servers.getState().setMembers('s1', [member('u1', { roleIds: ['mod'] })]);
    const refuse = () => Promise.reject(new Error('no'));
    const reloadStructure = vi.fn(async () => undefined);
    const ops = createMemberOperations({
      servers,
      api: {
        updateMemberRoles: refuse,
        updateMemberMute: refuse,
        updateOwnMentionPreference: refuse,
      } as unknown as MemberApi,
      reloadStructure,
    });
    await expect(ops.toggleRole('s1', 'u1', 'helper')).rejects.toThrow();
    await expect(ops.toggleServerMute('s1', 'u1')).rejects.toThrow();
    await expect(ops.setOwnMentions('s1', 'u1', false)).rejects.toThrow();
    expect(servers.getState().members.s1[0]).toMatchObject({ roleIds: ['mod'], isMuted: false, mentionsEnabled: true });
    expect(reloadStructure).toHaveBeenCalledTimes(2);
  });
});

describe('dragging voice participants and timeout choices', () => {
  const ctx = (me: string, permissions: string[]): HierarchyContext => ({
    server: server('s1', { ownerId: 'owner', currentUserPermissions: permissions }),
    roles,
    currentUserId: me,
    me: member(me, { roleIds: me === 'mod' ? ['mod'] : [] }),
  });

  it.each<[string, string, string[], ServerMember | undefined, boolean]>([
    ['a mover drags a lower member', 'mod', ['MoveMembers'], member('plain'), true],
    ['a mover drags themselves', 'mod', ['MoveMembers'], member('mod', { roleIds: ['mod'] }), true],
    ['nobody drags a bot', 'owner', [], member('bot', { isBot: true }), false],
    ['a mover cannot drag an equal rank', 'mod', ['MoveMembers'], member('peer', { roleIds: ['mod'] }), false],
    ['without the permission nothing moves', 'mod', [], member('plain'), false],
    ['someone who is not a member', 'owner', [], undefined, false],
  ])('%s', (_name, me, permissions, target, expected) => {
    expect(mayDragParticipant(ctx(me, permissions), target)).toBe(expected);
  });

  it('turns presets and custom ends into requests and refuses an end in the past', () => {
    const now = new Date(2030, 0, 1, 12, 0); // local time, like the field's value
    expect(timeoutRequest('60', '', '  why  ', now)).toEqual({ durationMinutes: 60, untilUtc: null, reason: 'why' });
    expect(timeoutRequest('custom', '2030-01-01T14:00', '', now)?.untilUtc).toBe(
      new Date('2030-01-01T14:00').toISOString(),
    );
    expect(timeoutRequest('custom', '2029-12-31T10:00', '', now)).toBeNull();
    expect(timeoutRequest('custom', 'not a time', '', now)).toBeNull();
    expect(timeoutRequest('0', '', '', now)).toBeNull();
  });
});
