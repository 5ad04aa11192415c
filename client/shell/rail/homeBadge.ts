// The home button's badge: unread notifications plus every channel's unread messages.

export const BADGE_LIMIT = 99;

const positive = (value: number | undefined) =>
  value !== undefined && Number.isFinite(value) && value > 0 ? Math.trunc(value) : 0;

/**
 * Counts only channels of servers the user still belongs to: a left or deleted server's unread
 * messages must not keep the badge up.
 */
export function homeBadgeCount(
  unreadNotifications: number,
  channelCounts: Readonly<Record<string, number>>,
  channelsByServer: Readonly<Record<string, readonly { id: string }[]>>,
): number {
  let total = positive(unreadNotifications);
  for (const channels of Object.values(channelsByServer)) {
    for (const channel of channels) total += positive(channelCounts[channel.id]);
  }
  return total;
}

/** The badge text, or null when there is nothing to show. */
export function badgeText(count: number): string | null {
  if (count <= 0) return null;
  return count > BADGE_LIMIT ? `${BADGE_LIMIT}+` : String(count);
}
