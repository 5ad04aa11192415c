// Who a permission rule is for, as the editors show and offer it: the rule's title, the roles and
// members that can be picked, and the categories and channels the settings tab lists.
import { compareText } from '../../../../foundation/i18n';
import type { Channel, ChannelCategory, PermissionOverride, Role, ServerMember } from '../../serverRecords';
import { memberLabel } from '../../serverRecords';

export type RuleTitle =
  | { kind: 'everyone' }
  | { kind: 'role'; name: string | null; colorHex: string | null }
  | { kind: 'member'; name: string | null };

export function ruleTitle(
  rule: PermissionOverride,
  roles: readonly Role[],
  members: readonly ServerMember[],
): RuleTitle {
  if (rule.targetType === 'Everyone') return { kind: 'everyone' };
  if (rule.targetType === 'Role') {
    const role = roles.find((candidate) => candidate.id === rule.targetRoleId);
    return { kind: 'role', name: role?.name ?? null, colorHex: role?.colorHex || null };
  }
  const member = members.find((candidate) => candidate.userId === rule.targetUserId);
  return { kind: 'member', name: member ? memberLabel(member) : null };
}

/** Roles a rule can be added for: every role but the base one, highest first. */
export function pickableRoles(roles: readonly Role[]): Role[] {
  return roles
    .filter((role) => !role.isSystemDefault)
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name));
}

/** Members by the name the server shows for them. */
export function pickableMembers(members: readonly ServerMember[]): ServerMember[] {
  return [...members].sort((a, b) => compareText(memberLabel(a), memberLabel(b)));
}

export function categoriesForPicker(categories: readonly ChannelCategory[]): ChannelCategory[] {
  return [...categories].sort((a, b) => a.position - b.position || compareText(a.name, b.name));
}

/** Channels by their category's place (uncategorised first), then position, then name. */
export function channelsForPicker(channels: readonly Channel[], categories: readonly ChannelCategory[]): Channel[] {
  const categoryPlace = new Map(categories.map((category) => [category.id, category.position]));
  const place = (channel: Channel) =>
    channel.categoryId ? (categoryPlace.get(channel.categoryId) ?? Number.MAX_SAFE_INTEGER) : -1;
  return [...channels].sort(
    (a, b) =>
      place(a) - place(b) ||
      compareText(a.categoryId ?? '', b.categoryId ?? '') ||
      a.position - b.position ||
      compareText(a.name, b.name),
  );
}

export type TargetType = PermissionOverride['targetType'];

/**
 * Points a rule at another kind of target, keeping its permissions: a role or member target
 * starts at the first one offered. Without any to offer the rule stays as it was.
 */
export function retarget(
  rule: PermissionOverride,
  targetType: TargetType,
  roles: readonly Role[],
  members: readonly ServerMember[],
): PermissionOverride {
  if (targetType === rule.targetType) return rule;
  if (targetType === 'Everyone') return { ...rule, targetType, targetRoleId: null, targetUserId: null };
  if (targetType === 'Role') {
    const first = pickableRoles(roles)[0];
    return first ? { ...rule, targetType, targetRoleId: first.id, targetUserId: null } : rule;
  }
  const first = pickableMembers(members)[0];
  return first ? { ...rule, targetType, targetRoleId: null, targetUserId: first.userId } : rule;
}
