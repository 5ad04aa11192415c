// Labels and colours for the mentions in a server's messages, from the members and roles the
// server store holds. Rebuilt only when those lists change; lookups are by id.
import { useMemo } from 'react';
import type { MentionLabels } from '../../composer/mentionTokens';
import { mentionLabelsFrom } from '../../servers/serverMentionLabels';
import { useServerStore } from '../../servers/serverStore';

export interface MentionDisplay extends MentionLabels {
  roleColour(roleId: string): string | null;
}

export function useMentionDisplay(serverId: string): MentionDisplay {
  const members = useServerStore((state) => state.members[serverId]);
  const roles = useServerStore((state) => state.roles[serverId]);
  return useMemo(() => {
    const colourById = new Map((roles ?? []).map((role) => [role.id, role.colorHex ?? null]));
    return { ...mentionLabelsFrom(members, roles), roleColour: (roleId) => colourById.get(roleId) ?? null };
  }, [members, roles]);
}
