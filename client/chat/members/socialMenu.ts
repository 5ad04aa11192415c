// The member menu's entries about the person rather than the server: inviting them to another
// server, messaging and blocking. Offered for other people only, never for bots.
import { hasServerPermission } from '../servers/permissions';
import type { Server, ServerMember } from '../servers/serverRecords';

export type SocialMenuEntry = 'inviteToServer' | 'message' | 'block' | 'unblock';

/** Where a menu was opened; a few outcomes read differently from a message's author. */
export type MenuSource = 'member-list' | 'message-author';

/**
 * Servers where I may create invites and whose loaded member list lacks the person. Servers whose
 * member list has not been loaded are left out: nobody can tell whether the person is in them.
 */
export function serversToInviteTo(
  servers: readonly Server[],
  members: Readonly<Record<string, readonly ServerMember[] | undefined>>,
  currentUserId: string | null,
  targetUserId: string,
): Server[] {
  return servers.filter((server) => {
    const list = members[server.id];
    return (
      list !== undefined &&
      hasServerPermission(server, currentUserId, 'CreateInvites') &&
      !list.some((m) => m.userId === targetUserId)
    );
  });
}

export function socialMenuEntries(
  member: Pick<ServerMember, 'userId' | 'isBot'>,
  currentUserId: string | null,
  context: { blocked: boolean; inviteServers: number },
): SocialMenuEntry[] {
  if (member.userId === currentUserId || member.isBot) return [];
  const entries: SocialMenuEntry[] = [];
  if (context.inviteServers > 0) entries.push('inviteToServer');
  entries.push('message', context.blocked ? 'unblock' : 'block');
  return entries;
}
