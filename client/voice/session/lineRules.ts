// What an end of the media room means for the session, and when a lost line is tried again. Pure:
// the session's recovery part acts on these answers.
import { DisconnectReason } from 'livekit-client';

/**
 * - lost: the line broke (the media server went away, the network, the library gave up): the
 *   session rejoins by itself;
 * - replaced: the same account joined the room from another window or device, which now holds it;
 * - closed: the room was ended on purpose (a leave, a removal by the service, a deleted room).
 */
export type RoomEnding = 'lost' | 'replaced' | 'closed';

const CLOSED_ON_PURPOSE: ReadonlySet<DisconnectReason> = new Set([
  DisconnectReason.CLIENT_INITIATED,
  DisconnectReason.PARTICIPANT_REMOVED,
  DisconnectReason.ROOM_DELETED,
  DisconnectReason.ROOM_CLOSED,
  DisconnectReason.USER_REJECTED,
]);

export function roomEnding(reason: DisconnectReason | undefined): RoomEnding {
  if (reason === DisconnectReason.DUPLICATE_IDENTITY) return 'replaced';
  if (reason !== undefined && CLOSED_ON_PURPOSE.has(reason)) return 'closed';
  return 'lost';
}

/** The media library itself retries for about 45 s before it gives up; the session then keeps trying this long. */
export const REJOIN_WINDOW_MS = 150_000;
const REJOIN_DELAYS_MS = [1000, 2000, 4000, 8000, 15000];

/**
 * The wait before rejoin attempt `attempt` (0 for the first), or null once the attempt would start
 * after the window counted from the loss of the line: then the session gives up.
 */
export function rejoinDelayMs(attempt: number, sinceLostMs: number): number | null {
  const delay = REJOIN_DELAYS_MS[Math.min(attempt, REJOIN_DELAYS_MS.length - 1)];
  return sinceLostMs + delay > REJOIN_WINDOW_MS ? null : delay;
}
