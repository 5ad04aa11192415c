// The member panel's groups: members with a separately displayed role under their highest such
// role, everyone else online under "Online", and everyone offline under "Offline".
import { compareText } from '../../foundation/i18n';
import { normalisePresence } from '../../realtime';
import { memberRank } from '../servers/roleHierarchy';
import { memberLabel, type Role, type ServerMember } from '../servers/serverRecords';

export type MemberGroupKind = 'role' | 'online' | 'offline';

export interface MemberGroup {
  key: string;
  kind: MemberGroupKind;
  /** The role's name for role groups; the views translate the other two. */
  roleName: string | null;
  members: ServerMember[];
}

const byRoleOrder = (a: Role, b: Role) => b.position - a.position || compareText(a.name, b.name);

/** The member's highest non-base role that is displayed separately, if any. */
export function displayRoleOf(member: ServerMember, roles: readonly Role[]): Role | null {
  let best: Role | null = null;
  for (const role of roles) {
    if (role.isSystemDefault || !role.displaySeparately || !member.roleIds.includes(role.id)) continue;
    if (!best || byRoleOrder(role, best) < 0) best = role;
  }
  return best;
}

/** The colour of the member's highest role that has one. */
export function memberColour(member: ServerMember, roles: readonly Role[]): string | null {
  let best: Role | null = null;
  for (const role of roles) {
    if (role.isSystemDefault || !role.colorHex || !member.roleIds.includes(role.id)) continue;
    if (!best || byRoleOrder(role, best) < 0) best = role;
  }
  return best?.colorHex ?? null;
}

export function groupMembers(members: readonly ServerMember[], roles: readonly Role[]): MemberGroup[] {
  const byName = (a: ServerMember, b: ServerMember) => compareText(memberLabel(a), memberLabel(b));
  const roleGroups = new Map<string, { role: Role; members: ServerMember[] }>();
  const online: ServerMember[] = [];
  const offline: ServerMember[] = [];
  for (const member of members) {
    if (normalisePresence(member.status) === 'offline') {
      offline.push(member);
      continue;
    }
    const role = displayRoleOf(member, roles);
    if (!role) {
      online.push(member);
      continue;
    }
    const group = roleGroups.get(role.id) ?? { role, members: [] };
    group.members.push(member);
    roleGroups.set(role.id, group);
  }
  const groups: MemberGroup[] = [...roleGroups.values()]
    .sort((a, b) => byRoleOrder(a.role, b.role))
    .map(({ role, members: list }) => ({
      key: `role:${role.id}`,
      kind: 'role',
      roleName: role.name,
      members: list.sort(byName),
    }));
  if (online.length > 0) groups.push({ key: 'online', kind: 'online', roleName: null, members: online.sort(byName) });
  if (offline.length > 0) {
    const rank = new Map(offline.map((member) => [member.userId, memberRank(member, roles)]));
    offline.sort((a, b) => (rank.get(b.userId) ?? 0) - (rank.get(a.userId) ?? 0) || byName(a, b));
    groups.push({ key: 'offline', kind: 'offline', roleName: null, members: offline });
  }
  return groups;
}

export type MemberRow =
  | { type: 'heading'; key: string; group: MemberGroup }
  | { type: 'member'; key: string; member: ServerMember; groupKey: string };

/** The groups as panel rows, cut after `drawn` members (counted across the groups in order). */
export function panelRows(groups: readonly MemberGroup[], drawn: number): MemberRow[] {
  const rows: MemberRow[] = [];
  let left = drawn;
  for (const group of groups) {
    if (left <= 0) break;
    rows.push({ type: 'heading', key: `h:${group.key}`, group });
    for (const member of group.members.slice(0, left)) {
      rows.push({ type: 'member', key: `${group.key}:${member.userId}`, member, groupKey: group.key });
    }
    left -= group.members.length;
  }
  return rows;
}
