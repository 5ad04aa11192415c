// Members split into the online group (online, idle, do not disturb) and the offline group, each
// sorted by shown name.
import { memberDisplayName } from '../../../account/records';
import type { ServerMember } from '../../../chat/servers/serverRecords';
import { normalisePresence } from '../../../realtime';

export function splitByPresence(members: readonly ServerMember[]): { online: ServerMember[]; offline: ServerMember[] } {
  const byName = (a: ServerMember, b: ServerMember) => memberDisplayName(a).localeCompare(memberDisplayName(b));
  const online: ServerMember[] = [];
  const offline: ServerMember[] = [];
  for (const member of members) (normalisePresence(member.status) === 'offline' ? offline : online).push(member);
  return { online: online.sort(byName), offline: offline.sort(byName) };
}
