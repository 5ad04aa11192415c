// Whether the signed-in user may write in a channel right now. The service decides every send
// again; this only keeps the composer from inviting text that would be refused.
import type { Channel, Server, ServerMember } from '../servers/serverRecords';
import { hasChannelPermission } from '../servers/permissions';

export interface SendPermissionInput {
  server: Server | null | undefined;
  channel: Channel | null | undefined;
  /** The signed-in user's own membership record in the server, when loaded. */
  member: ServerMember | null | undefined;
  currentUserId: string | null;
  now: number;
}

/** A timeout is in force while its end lies in the future. */
export function isTimedOut(member: Pick<ServerMember, 'timedOutUntil'> | null | undefined, now: number): boolean {
  if (!member?.timedOutUntil) return false;
  const end = Date.parse(member.timedOutUntil);
  return Number.isFinite(end) && end > now;
}

export function maySendInChannel({ server, channel, member, currentUserId, now }: SendPermissionInput): boolean {
  if (!server || !channel) return false;
  if (member && (member.isTextMuted || isTimedOut(member, now))) return false;
  // Channels announced live may arrive without the user's effective permissions; the service
  // still checks, so an unknown list does not lock the box.
  if (channel.effectivePermissions === undefined) return true;
  return hasChannelPermission(server, channel, currentUserId, 'SendMessages');
}
