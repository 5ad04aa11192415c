import { describe, expect, it } from 'vitest';
import { category, channel, member, role } from '../../../testing/communityFactory';
import type { PermissionOverride } from '../../serverRecords';
import { channelsForPicker, pickableRoles, retarget, ruleTitle } from './overrideTargets';

const roles = [role('base', 0, { isSystemDefault: true }), role('low', 1), role('high', 5)];
const members = [member('u2', { displayName: 'Zeynep' }), member('u1', { displayName: 'Ali', nickname: 'Alp' })];
const everyone: PermissionOverride = {
  targetType: 'Everyone',
  targetRoleId: null,
  targetUserId: null,
  allowPermissions: ['SendMessages'],
  denyPermissions: ['ViewChannel'],
};

describe('rule targets', () => {
  it('offers every role but the base one, highest first', () => {
    expect(pickableRoles(roles).map((r) => r.id)).toEqual(['high', 'low']);
  });

  it.each<[string, PermissionOverride, object]>([
    ['everyone', everyone, { kind: 'everyone' }],
    ['a known role', { ...everyone, targetType: 'Role', targetRoleId: 'low' }, { kind: 'role', name: 'low' }],
    ['a role that is gone', { ...everyone, targetType: 'Role', targetRoleId: 'gone' }, { kind: 'role', name: null }],
    [
      'a member by shown name',
      { ...everyone, targetType: 'Member', targetUserId: 'u1' },
      { kind: 'member', name: 'Alp' },
    ],
    ['a member who left', { ...everyone, targetType: 'Member', targetUserId: 'gone' }, { kind: 'member', name: null }],
  ])('titles %s', (_name, rule, expected) => {
    expect(ruleTitle(rule, roles, members)).toMatchObject(expected);
  });

  it.each<[PermissionOverride['targetType'], Partial<PermissionOverride>]>([
    ['Role', { targetRoleId: 'high', targetUserId: null }],
    ['Member', { targetRoleId: null, targetUserId: 'u1' }],
    ['Everyone', { targetRoleId: null, targetUserId: null }],
  ])('switching to %s starts at the first option and keeps the permissions', (type, expected) => {
    const start = {
      ...everyone,
      targetType: type === 'Everyone' ? ('Role' as const) : ('Everyone' as const),
      targetRoleId: type === 'Everyone' ? 'low' : null,
    };
    const next = retarget(start, type, roles, members);
    expect(next).toMatchObject({
      targetType: type,
      ...expected,
      allowPermissions: ['SendMessages'],
      denyPermissions: ['ViewChannel'],
    });
  });

  it('keeps a rule as it was when there is no role to switch to', () => {
    expect(retarget(everyone, 'Role', [roles[0]], members)).toBe(everyone);
  });

  it('lists channels by their category, then position, then name', () => {
    const categories = [category('late', 5), category('early', 1)];
    const list = channelsForPicker(
      [
        channel('x', { categoryId: 'late', position: 0 }),
        channel('b', { categoryId: 'early', position: 1 }),
        channel('a', { categoryId: 'early', position: 1 }),
        channel('top', { position: 9 }),
        channel('first', { categoryId: 'early', position: 0 }),
      ],
      categories,
    );
    expect(list.map((c) => c.id)).toEqual(['top', 'first', 'a', 'b', 'x']);
  });
});
