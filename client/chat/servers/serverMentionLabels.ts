// Mention labels of one server, as its timeline shows them: a member's nickname or display name,
// a role's name. Outside the timeline the server may not be loaded yet; then a user is named by
// the display name another loaded server or the session knows, before the generic fallback.
import { useMemo } from 'react';
import { useAuthStore } from '../../account/session';
import type { MentionLabels } from '../composer/mentionTokens';
import { memberLabel, type Role, type ServerMember } from './serverRecords';
import { useServerStore, type ServerState } from './serverStore';

type MemberLists = ServerState['members'];

interface KnownUser {
  id: string;
  displayName: string;
}

/** Labels from a server's members and roles, with the wider fallbacks for users it lacks. */
export function mentionLabelsFrom(
  members: readonly ServerMember[] | undefined,
  roles: readonly Role[] | undefined,
  elsewhere: { members?: MemberLists; self?: KnownUser | null } = {},
): MentionLabels {
  const memberById = new Map((members ?? []).map((member) => [member.userId, member]));
  const roleById = new Map((roles ?? []).map((role) => [role.id, role]));
  return {
    userLabel: (userId) => {
      const member = memberById.get(userId);
      if (member) return memberLabel(member);
      if (elsewhere.self && elsewhere.self.id === userId) return elsewhere.self.displayName;
      for (const list of Object.values(elsewhere.members ?? {})) {
        const known = list.find((entry) => entry.userId === userId);
        if (known) return known.displayName;
      }
      return null;
    },
    roleLabel: (roleId) => roleById.get(roleId)?.name ?? null,
  };
}

function labelsFromState(state: ServerState, serverId: string, self: KnownUser | null): MentionLabels {
  return mentionLabelsFrom(state.members[serverId], state.roles[serverId], { members: state.members, self });
}

function sessionUser(): KnownUser | null {
  const user = useAuthStore.getState().user;
  return user ? { id: user.id, displayName: user.displayName } : null;
}

/** The labels of `serverId` as the stores hold them now (for code outside views). */
export function serverMentionLabels(serverId: string): MentionLabels {
  return labelsFromState(useServerStore.getState(), serverId, sessionUser());
}

/** The labels of `serverId`, or null (conversation text) when there is no server; re-renders as members load. */
export function useServerMentionLabels(serverId: string | null): MentionLabels | null {
  const members = useServerStore((state) => state.members);
  const roles = useServerStore((state) => (serverId ? state.roles[serverId] : undefined));
  const user = useAuthStore((state) => state.user);
  return useMemo(() => {
    if (serverId === null) return null;
    const self = user ? { id: user.id, displayName: user.displayName } : null;
    return mentionLabelsFrom(members[serverId], roles, { members, self });
  }, [serverId, members, roles, user]);
}
