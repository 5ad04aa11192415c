// Whether a row is marked as recently unread. The markers come from the read-state store, so the
// mark survives clearing the count and disappears only when a later snapshot replaces them.
import type { AnyMessage } from './messageRecords';

export interface UnreadMarkers {
  currentUserId: string | null;
  /** When the user joined the active server; older messages are never marked. */
  joinedAt?: string | null;
  firstUnreadMessageId?: string | null;
  firstUnreadAt?: string | null;
}

export function isRecentUnread(message: AnyMessage, markers: UnreadMarkers): boolean {
  if (markers.currentUserId !== null && message.authorId === markers.currentUserId) return false;
  const created = Date.parse(message.createdAt);
  if (Number.isNaN(created)) return false;
  if (markers.joinedAt) {
    const joined = Date.parse(markers.joinedAt);
    if (!Number.isNaN(joined) && created <= joined) return false;
  }
  if (markers.firstUnreadMessageId && message.id === markers.firstUnreadMessageId) return true;
  if (!markers.firstUnreadAt) return false;
  const firstUnread = Date.parse(markers.firstUnreadAt);
  return !Number.isNaN(firstUnread) && created > firstUnread;
}
