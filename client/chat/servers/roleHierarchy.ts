// Who may manage roles and act on whom. A member's rank is the highest position among their
// roles other than the base role; nobody acts on an equal or higher rank, except the owner.
import { compareText } from '../../foundation/i18n';
import { hasServerPermission } from './permissions';
import type { PermissionName } from './permissionNames';
import type { Role, Server, ServerMember } from './serverRecords';

export type ModerationPermission = Extract<
  PermissionName,
  'KickMembers' | 'MuteMembers' | 'BanMembers' | 'TimeoutMembers' | 'MoveMembers'
>;

export interface HierarchyContext {
  server: Server;
  roles: readonly Role[];
  currentUserId: string | null;
  /** My member record in the server, when loaded. */
  me: ServerMember | null | undefined;
}

export function memberRank(member: Pick<ServerMember, 'roleIds'> | null | undefined, roles: readonly Role[]): number {
  if (!member) return 0;
  let rank = 0;
  for (const role of roles) {
    if (!role.isSystemDefault && member.roleIds.includes(role.id)) rank = Math.max(rank, role.position);
  }
  return rank;
}

function isOwner(context: HierarchyContext): boolean {
  return context.currentUserId !== null && context.server.ownerId === context.currentUserId;
}

function mayManageRoles(context: HierarchyContext): boolean {
  return hasServerPermission(context.server, context.currentUserId, 'ManageRoles');
}

function myRank(context: HierarchyContext): number {
  return memberRank(context.me, context.roles);
}

export function mayCreateRoles(context: HierarchyContext): boolean {
  return isOwner(context) || (mayManageRoles(context) && myRank(context) > 0);
}

export function mayEditRole(context: HierarchyContext, role: Role): boolean {
  if (isOwner(context)) return true;
  if (!mayManageRoles(context)) return false;
  return role.isSystemDefault ? myRank(context) > 0 : role.position < myRank(context);
}

/** The non-base roles I may hand out, highest first. */
export function assignableRoles(context: HierarchyContext): Role[] {
  return context.roles
    .filter((role) => !role.isSystemDefault && mayEditRole(context, role))
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name));
}

export function mayChangeMemberRoles(context: HierarchyContext, member: ServerMember): boolean {
  if (isOwner(context)) return true;
  if (!mayManageRoles(context)) return false;
  if (member.userId === context.currentUserId) return true;
  return member.userId !== context.server.ownerId && memberRank(member, context.roles) < myRank(context);
}

export function mayModerateMember(
  context: HierarchyContext,
  member: ServerMember,
  permission: ModerationPermission,
): boolean {
  const isSelf = member.userId === context.currentUserId;
  if (isOwner(context)) return !isSelf;
  if (isSelf) return false;
  if (!hasServerPermission(context.server, context.currentUserId, permission)) return false;
  return member.userId !== context.server.ownerId && memberRank(member, context.roles) < myRank(context);
}

/** Moving myself between voice channels needs only the move permission. */
export function mayMoveSelf(context: HierarchyContext): boolean {
  return hasServerPermission(context.server, context.currentUserId, 'MoveMembers');
}
