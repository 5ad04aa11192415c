// The role editor's list and its drag-and-drop reordering. Roles show highest first; a role can
// only be dropped at or below the first role the user may edit, so nobody lifts a role above
// their own rank.
import { compareText } from '../../foundation/i18n';
import type { Role } from './serverRecords';

/** Non-base roles, highest first (ties by name), then the base role. */
export function roleEditorList(roles: readonly Role[]): { ordered: Role[]; base: Role | null } {
  const ordered = roles
    .filter((role) => !role.isSystemDefault)
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name));
  return { ordered, base: roles.find((role) => role.isSystemDefault) ?? null };
}

/** Slot k lies above row k; slot `length` follows the last row. Returns the offered slots. */
export function offeredDropSlots(ordered: readonly Role[], mayEdit: (role: Role) => boolean): number[] {
  const first = ordered.findIndex(mayEdit);
  if (first < 0) return [];
  return Array.from({ length: ordered.length - first + 1 }, (_, offset) => first + offset);
}

/**
 * The new top-to-bottom order after dropping a role into a slot, or null when the order does not
 * change (nothing is sent then).
 */
export function dropRoleInSlot(orderedIds: readonly string[], roleId: string, slot: number): string[] | null {
  const from = orderedIds.indexOf(roleId);
  if (from < 0) return null;
  const rest = orderedIds.filter((id) => id !== roleId);
  const index = Math.min(Math.max(from < slot ? slot - 1 : slot, 0), rest.length);
  rest.splice(index, 0, roleId);
  return rest.every((id, position) => id === orderedIds[position]) ? null : rest;
}
