export type PresenceStatus = 'online' | 'idle' | 'dnd' | 'offline';

export const PRESENCE_STATUSES: readonly PresenceStatus[] = ['online', 'idle', 'dnd', 'offline'];

/** Any status the client does not know reads as offline. */
export function readPresence(value: unknown): PresenceStatus {
  return PRESENCE_STATUSES.includes(value as PresenceStatus) ? (value as PresenceStatus) : 'offline';
}
