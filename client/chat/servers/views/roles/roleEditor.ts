// The role editor's draft and which of its controls the user may touch. The base role keeps its
// name, colour and switches (only its permissions change); a role at or above my own rank is
// read-only unless I own the server.
import type { RoleUpdate } from '../../../../account/api';
import { PERMISSION_NAMES, type PermissionName } from '../../permissionNames';
import { mayCreateRoles, mayEditRole, type HierarchyContext } from '../../roleHierarchy';
import type { Role } from '../../serverRecords';

export const ROLE_NAME_MAX_LENGTH = 64;
export const NO_COLOUR_SHOWN = '#5c6578';
export const COLOUR_PRESETS = ['#E67E22', '#E74C3C', '#1ABC9C', '#2ECC71', '#3498DB', '#9B59B6', '#95A5A6'] as const;

export interface RoleDraft {
  name: string;
  /** Upper-cased "#RRGGBB", or '' for no colour. */
  colorHex: string;
  permissions: ReadonlySet<PermissionName>;
  displaySeparately: boolean;
  mentionable: boolean;
}

export interface RoleControls {
  /** Name, colour and the two switches. */
  identity: boolean;
  permissions: boolean;
  save: boolean;
  delete: boolean;
  /** The role can be picked up and dropped elsewhere in the list. */
  drag: boolean;
}

export function roleControls(context: HierarchyContext, role: Role): RoleControls {
  const editable = mayEditRole(context, role);
  return {
    identity: editable && !role.isSystemDefault,
    permissions: editable,
    save: editable,
    delete: editable && !role.isSystemDefault,
    drag: editable && !role.isSystemDefault,
  };
}

export { mayCreateRoles };

export function draftOf(role: Role): RoleDraft {
  const known = new Set<string>(PERMISSION_NAMES);
  return {
    name: role.name,
    colorHex: normaliseColour(role.colorHex),
    permissions: new Set(role.permissions.filter((name): name is PermissionName => known.has(name))),
    displaySeparately: role.displaySeparately,
    mentionable: role.mentionable,
  };
}

/** Colours are stored upper-cased; anything that is not "#RRGGBB" counts as no colour. */
export function normaliseColour(value: string | null | undefined): string {
  const trimmed = (value ?? '').trim();
  return /^#[0-9a-fA-F]{6}$/.test(trimmed) ? trimmed.toUpperCase() : '';
}

export function shownColour(draft: Pick<RoleDraft, 'colorHex'>): string {
  return draft.colorHex === '' ? NO_COLOUR_SHOWN : draft.colorHex;
}

export function togglePermission(draft: RoleDraft, permission: PermissionName): RoleDraft {
  const permissions = new Set(draft.permissions);
  if (permissions.has(permission)) permissions.delete(permission);
  else permissions.add(permission);
  return { ...draft, permissions };
}

/** A draft the service would accept: the base role's name is never edited, others need one. */
export function draftIsSavable(role: Role, draft: RoleDraft): boolean {
  if (role.isSystemDefault) return true;
  const name = draft.name.trim();
  return name !== '' && name.length <= ROLE_NAME_MAX_LENGTH;
}

/** The body of the save request; the base role sends its stored identity back unchanged. */
export function roleUpdate(role: Role, draft: RoleDraft): RoleUpdate {
  const identity = role.isSystemDefault ? draftOf(role) : draft;
  return {
    name: identity.name.trim(),
    colorHex: identity.colorHex,
    permissions: PERMISSION_NAMES.filter((name) => draft.permissions.has(name)),
    displaySeparately: identity.displaySeparately,
    mentionable: identity.mentionable,
  };
}
