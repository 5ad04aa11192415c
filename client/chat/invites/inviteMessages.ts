// Invites inside messages: a message whose whole content is an invite ("murmika-invite:" and a
// code, as direct invites are delivered), and links to this service's own web invite pages. Both
// are drawn as an invite card; the status a card shows follows from the looked-up preview.
import type { InvitePreview } from '../../account/records';
import { contentSegments } from '../messages/contentSegments';
import { inviteCodeFromWebInvitePath } from './inviteLinks';

export const INVITE_MESSAGE_PREFIX = 'murmika-invite:';

/** The reply preview of an invite message: a fixed text, not the raw code. */
export const INVITE_REPLY_PREVIEW = 'Sunucu daveti';

/** The code of an invite message, or null when the content is not one (an empty code is not). */
export function inviteCodeFromMessage(content: string): string | null {
  const trimmed = content.trim();
  if (!trimmed.startsWith(INVITE_MESSAGE_PREFIX)) return null;
  const code = trimmed.slice(INVITE_MESSAGE_PREFIX.length).trim();
  return code === '' ? null : code;
}

/** The code of a link to this service's own web invite page ("{origin}/{locale}/invite/{code}"). */
export function inviteCodeFromWebLink(url: string, webOrigin: string): string | null {
  let parsed: URL;
  let origin: URL;
  try {
    parsed = new URL(url);
    origin = new URL(webOrigin);
  } catch {
    return null;
  }
  if (parsed.origin !== origin.origin) return null;
  return inviteCodeFromWebInvitePath(parsed.pathname);
}

export type InviteCardStatus = 'expired' | 'usedUp' | 'temporary' | 'permanent';

export function inviteCardStatus(
  preview: Pick<InvitePreview, 'expiresAt' | 'maxUses' | 'useCount'>,
  now: number,
): InviteCardStatus {
  if (preview.expiresAt) {
    const end = Date.parse(preview.expiresAt);
    if (Number.isNaN(end) || end <= now) return 'expired';
  }
  if (preview.maxUses != null && preview.useCount >= preview.maxUses) return 'usedUp';
  return preview.expiresAt ? 'temporary' : 'permanent';
}

/** Expired and used-up invites cannot be joined. */
export function inviteCardJoinable(status: InviteCardStatus): boolean {
  return status === 'temporary' || status === 'permanent';
}

/** The first link in the content that leads to one of this service's invites. */
export function inviteCodeFromContentLinks(content: string, webOrigin: string): string | null {
  for (const segment of contentSegments(content, null)) {
    if (segment.kind !== 'link') continue;
    const code = inviteCodeFromWebLink(segment.url, webOrigin);
    if (code !== null) return code;
  }
  return null;
}
