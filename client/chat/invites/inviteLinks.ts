// The shareable web link of an invite code (and its code read back), and how long an invite has
// left.
export function inviteWebLink(webOrigin: string, locale: string, code: string): string {
  return `${webOrigin.replace(/\/+$/, '')}/${locale}/invite/${code}`;
}

const WEB_INVITE_PATH = /^\/(?:en|tr)\/invite\/([^/?#]+)\/?$/;

/** The code in the path of a web invite link ("/{locale}/invite/{code}"), or null. */
export function inviteCodeFromWebInvitePath(pathname: string): string | null {
  const match = WEB_INVITE_PATH.exec(pathname);
  if (!match) return null;
  try {
    const code = decodeURIComponent(match[1]).trim();
    return code === '' ? null : code;
  } catch {
    return null;
  }
}

export type InviteLifetime =
  | { kind: 'permanent' }
  | { kind: 'expired' }
  | { kind: 'daysHours'; days: number; hours: number }
  | { kind: 'hoursMinutes'; hours: number; minutes: number }
  | { kind: 'minutes'; minutes: number };

const MINUTE_MS = 60_000;

/** Remaining time rounded up to whole minutes, then split into days, hours and minutes. */
export function inviteLifetime(expiresAt: string | null | undefined, now: number): InviteLifetime {
  if (!expiresAt) return { kind: 'permanent' };
  const end = Date.parse(expiresAt);
  if (Number.isNaN(end) || end <= now) return { kind: 'expired' };
  const total = Math.ceil((end - now) / MINUTE_MS);
  const days = Math.floor(total / 1440);
  const hours = Math.floor((total % 1440) / 60);
  const minutes = total % 60;
  if (days > 0) return { kind: 'daysHours', days, hours };
  if (hours > 0) return { kind: 'hoursMinutes', hours, minutes };
  return { kind: 'minutes', minutes };
}

/** The dictionary entry that reads a lifetime out, with its parameters. */
export function inviteLifetimeText(lifetime: InviteLifetime): { key: string; params?: Record<string, number> } {
  switch (lifetime.kind) {
    case 'permanent':
      return { key: 'serverSettings.invites.lifetimeUnlimited' };
    case 'expired':
      return { key: 'serverSettings.invites.lifetimeExpired' };
    case 'daysHours':
      return {
        key: 'serverSettings.invites.lifetimeDaysHours',
        params: { days: lifetime.days, hours: lifetime.hours },
      };
    case 'hoursMinutes':
      return {
        key: 'serverSettings.invites.lifetimeHoursMinutes',
        params: { hours: lifetime.hours, minutes: lifetime.minutes },
      };
    case 'minutes':
      return { key: 'serverSettings.invites.lifetimeMinutes', params: { minutes: lifetime.minutes } };
  }
}
