// Which entries the member menu offers, computed when it opens. The service checks every action
// again; this only keeps the menu to what can succeed.
import {
  assignableRoles,
  mayChangeMemberRoles,
  mayModerateMember,
  type HierarchyContext,
} from '../servers/roleHierarchy';
import type { ServerMember } from '../servers/serverRecords';

export type MemberMenuEntry =
  'manageRoles' | 'localAudio' | 'applyTimeout' | 'clearTimeout' | 'serverMute' | 'ban' | 'kick';

/** A timeout is in force while its end lies in the future. */
export function isTimedOut(member: Pick<ServerMember, 'timedOutUntil'>, now: number = Date.now()): boolean {
  if (!member.timedOutUntil) return false;
  const end = Date.parse(member.timedOutUntil);
  return Number.isFinite(end) && end > now;
}

export function memberMenuEntries(
  context: HierarchyContext,
  member: ServerMember,
  now: number = Date.now(),
): MemberMenuEntry[] {
  const entries: MemberMenuEntry[] = [];
  if (assignableRoles(context).length > 0 && mayChangeMemberRoles(context, member)) entries.push('manageRoles');
  if (member.userId === context.currentUserId) return entries;
  entries.push('localAudio');
  if (mayModerateMember(context, member, 'TimeoutMembers'))
    entries.push(isTimedOut(member, now) ? 'clearTimeout' : 'applyTimeout');
  if (mayModerateMember(context, member, 'MuteMembers')) entries.push('serverMute');
  if (mayModerateMember(context, member, 'BanMembers')) entries.push('ban');
  if (mayModerateMember(context, member, 'KickMembers')) entries.push('kick');
  return entries;
}
