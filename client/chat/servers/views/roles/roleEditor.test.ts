import { describe, expect, it } from 'vitest';
import { member, role, server } from '../../../testing/communityFactory';
import type { HierarchyContext } from '../../roleHierarchy';
import {
  draftIsSavable,
  draftOf,
  mayCreateRoles,
  normaliseColour,
  roleControls,
  roleUpdate,
  shownColour,
  togglePermission,
} from './roleEditor';

const BASE = role('base', 0, { isSystemDefault: true, name: '@everyone' });
const ADMIN = role('admin', 3, { name: 'Admin', colorHex: '#e74c3c' });
const MOD = role('mod', 2, { name: 'Mod' });
const HELPER = role('helper', 1, { name: 'Helper' });
const ROLES = [BASE, ADMIN, MOD, HELPER];

function as(who: { owner?: boolean; permissions?: string[]; roleIds?: string[] }): HierarchyContext {
  return {
    server: server('s1', { ownerId: who.owner ? 'me' : 'someone', currentUserPermissions: who.permissions ?? [] }),
    roles: ROLES,
    currentUserId: 'me',
    me: member('me', { roleIds: who.roleIds ?? [] }),
  };
}

const ALL = { identity: true, permissions: true, save: true, delete: true, drag: true };
const NONE = { identity: false, permissions: false, save: false, delete: false, drag: false };
const ONLY_PERMISSIONS = { identity: false, permissions: true, save: true, delete: false, drag: false };

describe('role editor controls by hierarchy', () => {
  it.each([
    ['the owner edits any role', as({ owner: true }), ADMIN, ALL],
    ['the owner edits only the base role permissions', as({ owner: true }), BASE, ONLY_PERMISSIONS],
    [
      'a role manager edits a role below their rank',
      as({ permissions: ['ManageRoles'], roleIds: ['mod'] }),
      HELPER,
      ALL,
    ],
    ['a role manager cannot edit their own rank', as({ permissions: ['ManageRoles'], roleIds: ['mod'] }), MOD, NONE],
    ['a role manager cannot edit a higher role', as({ permissions: ['ManageRoles'], roleIds: ['mod'] }), ADMIN, NONE],
    [
      'a ranked role manager changes base permissions',
      as({ permissions: ['ManageRoles'], roleIds: ['helper'] }),
      BASE,
      ONLY_PERMISSIONS,
    ],
    ['an unranked role manager cannot touch the base role', as({ permissions: ['ManageRoles'] }), BASE, NONE],
    ['an administrator without rank cannot edit roles', as({ permissions: ['Administrator'] }), HELPER, NONE],
    ['an administrator with rank edits below it', as({ permissions: ['Administrator'], roleIds: ['admin'] }), MOD, ALL],
    ['without the permission nothing is editable', as({ roleIds: ['admin'] }), HELPER, NONE],
  ])('%s', (_name, context, target, expected) => {
    expect(roleControls(context, target)).toEqual(expected);
  });

  it.each([
    ['owner', as({ owner: true }), true],
    ['role manager with a rank', as({ permissions: ['ManageRoles'], roleIds: ['helper'] }), true],
    ['role manager without any role', as({ permissions: ['ManageRoles'] }), false],
    ['ranked member without the permission', as({ roleIds: ['admin'] }), false],
  ])('%s may create roles: %s', (_name, context, expected) => {
    expect(mayCreateRoles(context)).toBe(expected);
  });
});

describe('role draft', () => {
  it('stores colours upper-cased and shows the neutral colour when there is none', () => {
    expect(draftOf(ADMIN).colorHex).toBe('#E74C3C');
    expect(normaliseColour('#3498db')).toBe('#3498DB');
    expect(normaliseColour('red')).toBe('');
    expect(shownColour(draftOf(HELPER))).toBe('#5c6578');
  });

  it('sends permissions in the editor order and keeps the base role identity unchanged', () => {
    let draft = { ...draftOf(BASE), name: 'renamed', colorHex: '#2ECC71', mentionable: false };
    draft = togglePermission(togglePermission(draft, 'SendMessages'), 'Administrator');
    expect(roleUpdate(BASE, draft)).toEqual({
      name: '@everyone',
      colorHex: '',
      permissions: ['Administrator', 'SendMessages'],
      displaySeparately: false,
      mentionable: true,
    });
    expect(roleUpdate(BASE, togglePermission(draft, 'SendMessages')).permissions).toEqual(['Administrator']);
  });

  it('drops permission names the editor does not know and trims the name', () => {
    const draft = draftOf(role('x', 1, { permissions: ['Speak', 'Bogus'], name: ' Crew ' }));
    expect(roleUpdate(role('x', 1), draft)).toMatchObject({ name: 'Crew', permissions: ['Speak'] });
  });

  it.each([
    ['', false],
    ['   ', false],
    ['x'.repeat(64), true],
    ['x'.repeat(65), false],
  ])('name %j savable: %s', (name, expected) => {
    expect(draftIsSavable(HELPER, { ...draftOf(HELPER), name })).toBe(expected);
    expect(draftIsSavable(BASE, { ...draftOf(BASE), name })).toBe(true);
  });
});
