import { describe, expect, it } from 'vitest';
import { channel, member, role, server } from '../testing/communityFactory';
import { hasChannelPermission, hasServerPermission, messageWindowPermissions } from './permissions';
import {
  assignableRoles,
  mayChangeMemberRoles,
  mayCreateRoles,
  mayEditRole,
  mayModerateMember,
  memberRank,
  type HierarchyContext,
} from './roleHierarchy';

describe('server and channel checks', () => {
  it.each<[string, string[], string, boolean]>([
    ['the owner without any permission', [], 'owner', true],
    ['an administrator', ['Administrator'], 'me', true],
    ['the permission itself', ['ManageRoles'], 'me', true],
    ['another permission', ['KickMembers'], 'me', false],
    ['nothing', [], 'me', false],
  ])('server-wide: %s', (_name, granted, userId, expected) => {
    expect(hasServerPermission(server('s1', { currentUserPermissions: granted }), userId, 'ManageRoles')).toBe(
      expected,
    );
  });

  it.each<[string, string[], string, boolean]>([
    ['the owner', [], 'owner', true],
    ['administrator in the channel', ['Administrator'], 'me', true],
    ['the permission in the channel', ['AddReactions'], 'me', true],
    ['not in the channel', ['SendMessages'], 'me', false],
  ])('in a channel: %s', (_name, effective, userId, expected) => {
    expect(
      hasChannelPermission(server('s1'), channel('c1', { effectivePermissions: effective }), userId, 'AddReactions'),
    ).toBe(expected);
  });

  it('is false without a server or channel', () => {
    expect(hasServerPermission(null, 'owner', 'ManageRoles')).toBe(false);
    expect(hasChannelPermission(server('s1'), null, 'owner', 'AddReactions')).toBe(false);
  });

  it('lets a server-wide message manager manage messages in any channel', () => {
    const perms = messageWindowPermissions(
      server('s1', { currentUserPermissions: ['ManageMessages'] }),
      channel('c1'),
      'me',
    );
    expect(perms).toEqual({ mayAddReactions: false, mayManageReactions: false, mayManageMessages: true });
  });
});

describe('role hierarchy', () => {
  const roles = [
    role('base', 0, { isSystemDefault: true }),
    role('high', 10),
    role('mine', 5),
    role('low', 2),
    role('lower', 1, { name: 'Alpha' }),
    role('lower2', 1, { name: 'Beta' }),
  ];
  const context = (myRoles: string[], granted: string[], userId = 'me'): HierarchyContext => ({
    server: server('s1', { currentUserPermissions: granted }),
    roles,
    currentUserId: userId,
    me: member(userId, { roleIds: myRoles }),
  });
  const manager = context(['base', 'mine'], ['ManageRoles', 'KickMembers']);
  const owner = context(['base'], [], 'owner');
  const nobody = context(['base'], ['ManageRoles']);

  it('ranks members by their highest non-base role', () => {
    expect(memberRank(member('x', { roleIds: ['base', 'low', 'mine'] }), roles)).toBe(5);
    expect(memberRank(member('x', { roleIds: ['base'] }), roles)).toBe(0);
  });

  it.each<[string, HierarchyContext, boolean]>([
    ['the owner', owner, true],
    ['a manager with a rank', manager, true],
    ['a manager without any non-base role', nobody, false],
    ['a member without the permission', context(['mine'], []), false],
  ])('may create roles: %s', (_name, given, expected) => {
    expect(mayCreateRoles(given)).toBe(expected);
  });

  it.each<[string, HierarchyContext, string, boolean]>([
    ['a lower role', manager, 'low', true],
    ['my own role (equal rank)', manager, 'mine', false],
    ['a higher role', manager, 'high', false],
    ['the base role with a rank', manager, 'base', true],
    ['the base role without a rank', nobody, 'base', false],
    ['anything as owner', owner, 'high', true],
  ])('may edit %s', (_name, given, roleId, expected) => {
    expect(
      mayEditRole(
        given,
        roles.find((r) => r.id === roleId)!,
      ),
    ).toBe(expected);
  });

  it('offers the editable non-base roles, highest first, then by name', () => {
    expect(assignableRoles(manager).map((r) => r.id)).toEqual(['low', 'lower', 'lower2']);
  });

  const equal = member('peer', { roleIds: ['mine'] });
  const below = member('junior', { roleIds: ['low'] });
  const theOwner = member('owner', { roleIds: [] });
  it.each<[string, HierarchyContext, ReturnType<typeof member>, boolean]>([
    ['a member ranked below me', manager, below, true],
    ['a member of equal rank', manager, equal, false],
    ['the owner', manager, theOwner, false],
    ['myself', manager, member('me', { roleIds: ['mine'] }), true],
    ['anyone, as owner', owner, equal, true],
  ])('may change the roles of %s', (_name, given, target, expected) => {
    expect(mayChangeMemberRoles(given, target)).toBe(expected);
  });

  it.each<[string, HierarchyContext, ReturnType<typeof member>, boolean]>([
    ['a member below me', manager, below, true],
    ['a member of equal rank', manager, equal, false],
    ['myself', manager, member('me'), false],
    ['the owner', manager, theOwner, false],
    ['anyone else, as owner', owner, equal, true],
    ['myself, as owner', owner, theOwner, false],
    ['a member below me without the permission', context(['mine'], []), below, false],
  ])('may kick %s', (_name, given, target, expected) => {
    expect(mayModerateMember(given, target, 'KickMembers')).toBe(expected);
  });
});
