import { describe, expect, it } from 'vitest';
import { role } from '../testing/communityFactory';
import {
  addRule,
  cycleSetting,
  editableRules,
  pressSetting,
  removeRule,
  rulesToSave,
  settingOf,
} from './permissionOverrides';
import { dropRoleInSlot, offeredDropSlots, roleEditorList } from './roleOrder';
import type { PermissionOverride } from './serverRecords';

describe('role order', () => {
  const roles = [
    role('base', 0, { isSystemDefault: true }),
    role('b', 2),
    role('a', 3),
    role('c', 2, { name: 'a-tie' }),
  ];

  it('lists non-base roles highest first, ties by name, with the base role apart', () => {
    const { ordered, base } = roleEditorList(roles);
    expect(ordered.map((r) => r.id)).toEqual(['a', 'c', 'b']);
    expect(base?.id).toBe('base');
  });

  it('offers slots from the first editable role downwards', () => {
    const { ordered } = roleEditorList(roles);
    expect(offeredDropSlots(ordered, (r) => r.position < 3)).toEqual([1, 2, 3]);
    expect(offeredDropSlots(ordered, () => false)).toEqual([]);
  });

  it.each<[string, string, number, string[] | null]>([
    ['down past one row', 'a', 2, ['b', 'a', 'c']],
    ['to the end', 'a', 3, ['b', 'c', 'a']],
    ['up to the top', 'c', 0, ['c', 'a', 'b']],
    ['into the slot right below itself', 'a', 1, null],
    ['into the slot right above itself', 'b', 1, null],
    ['an unknown role', 'x', 0, null],
  ])('dropping %s', (_name, roleId, slot, expected) => {
    expect(dropRoleInSlot(['a', 'b', 'c'], roleId, slot)).toEqual(expected);
  });
});

describe('permission overrides', () => {
  const roleRule: PermissionOverride = {
    targetType: 'Role',
    targetRoleId: 'r1',
    targetUserId: null,
    allowPermissions: ['SendMessages'],
    denyPermissions: [],
  };

  it('puts an @everyone rule first, adding an empty one when the service has none', () => {
    const rules = editableRules([roleRule]);
    expect(rules.map((r) => r.targetType)).toEqual(['Everyone', 'Role']);
    expect(removeRule(rules, 0)).toHaveLength(2);
    expect(removeRule(rules, 1)).toHaveLength(1);
  });

  it('adds one rule per target, after the existing ones', () => {
    const rules = addRule(addRule(editableRules([roleRule]), { targetType: 'Role', roleId: 'r1' }), {
      targetType: 'Member',
      userId: 'u1',
    });
    expect(rules.map((r) => r.targetType)).toEqual(['Everyone', 'Role', 'Member']);
  });

  it.each<[string, 'allow' | 'deny', string, string]>([
    ['allowing an allowed one unsets it', 'allow', 'SendMessages', 'unset'],
    ['denying an allowed one moves it', 'deny', 'SendMessages', 'deny'],
    ['allowing an unset one', 'allow', 'Connect', 'allow'],
  ])('%s', (_name, pressed, permission, expected) => {
    const next = pressSetting(roleRule, permission as 'Connect', pressed);
    expect(settingOf(next, permission as 'Connect')).toBe(expected);
    expect(next.allowPermissions.filter((p) => next.denyPermissions.includes(p))).toEqual([]);
  });

  it.each([
    ['allow', 'deny'],
    ['deny', 'allow'],
    ['unset', 'allow'],
  ])('the settings pill turns %s into %s', (from, to) => {
    const start: PermissionOverride = {
      ...roleRule,
      allowPermissions: from === 'allow' ? ['Speak'] : [],
      denyPermissions: from === 'deny' ? ['Speak'] : [],
    };
    expect(settingOf(cycleSetting(start, 'Speak'), 'Speak')).toBe(to);
  });

  it('saves only rules that allow or deny something', () => {
    expect(rulesToSave(editableRules([roleRule]))).toEqual([roleRule]);
  });
});
