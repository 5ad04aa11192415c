// The home button's badge: unread notifications plus every channel's unread messages.

export const BADGE_LIMIT = 99;

export function homeBadgeCount(unreadNotifications: number, channelCounts: Readonly<Record<string, number>>): number {
  const positive = (value: number) => (Number.isFinite(value) && value > 0 ? Math.trunc(value) : 0);
  return Object.values(channelCounts).reduce((sum, count) => sum + positive(count), positive(unreadNotifications));
}

/** The badge text, or null when there is nothing to show. */
export function badgeText(count: number): string | null {
  if (count <= 0) return null;
  return count > BADGE_LIMIT ? `${BADGE_LIMIT}+` : String(count);
}
