// Dragging a voice participant to another voice channel: who may be dragged and where a drop
// lands. Voice channel rows carry `data-voice-drop` with their id.
import { mayModerateMember, mayMoveSelf, type HierarchyContext } from '../servers/roleHierarchy';
import type { ServerMember } from '../servers/serverRecords';

/** Movement before a press on a participant becomes a drag. */
export const DRAG_THRESHOLD_PX = 6;

export function mayDragParticipant(context: HierarchyContext, member: ServerMember | undefined): boolean {
  if (!member || member.isBot) return false;
  if (member.userId === context.currentUserId) return mayMoveSelf(context);
  return mayModerateMember(context, member, 'MoveMembers');
}

/** The voice channel under the pointer, unless it is the one the participant is in. */
export function dropChannelAt(element: Element | null, fromChannelId: string): string | null {
  const target = element?.closest<HTMLElement>('[data-voice-drop]')?.dataset.voiceDrop ?? null;
  return target && target !== fromChannelId ? target : null;
}

export function passedThreshold(start: { x: number; y: number }, now: { x: number; y: number }): boolean {
  return Math.hypot(now.x - start.x, now.y - start.y) >= DRAG_THRESHOLD_PX;
}
