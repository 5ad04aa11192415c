// Labels and colours for the mentions in a server's messages, from the members and roles the
// server store holds. Rebuilt only when those lists change; lookups are by id.
import { useMemo } from 'react';
import type { MentionLabels } from '../../composer/mentionTokens';
import { memberLabel } from '../../servers/serverRecords';
import { useServerStore } from '../../servers/serverStore';

export interface MentionDisplay extends MentionLabels {
  roleColour(roleId: string): string | null;
}

export function useMentionDisplay(serverId: string): MentionDisplay {
  const members = useServerStore((state) => state.members[serverId]);
  const roles = useServerStore((state) => state.roles[serverId]);
  return useMemo(() => {
    const memberById = new Map((members ?? []).map((member) => [member.userId, member]));
    const roleById = new Map((roles ?? []).map((role) => [role.id, role]));
    return {
      userLabel: (userId) => {
        const member = memberById.get(userId);
        return member ? memberLabel(member) : null;
      },
      roleLabel: (roleId) => roleById.get(roleId)?.name ?? null,
      roleColour: (roleId) => roleById.get(roleId)?.colorHex ?? null,
    };
  }, [members, roles]);
}
