// What a desktop notification says: who and where in the title, the channel or conversation and
// the text in the body, short enough for the system's banner.
import type { DesktopNotification } from '../../../foundation/host';
import type { ClientNotification } from '../../../account/records/notifications';
import type { MentionLabels } from '../../composer/mentionTokens';
import { mentionText } from '../../messages/mentionText';

export const BODY_LIMIT = 180;
/** Fixed texts of the product for a notice without a place or a text, in every interface language. */
export const FALLBACK_PLACE = 'Murmika';
export const FALLBACK_BODY = 'Yeni bildirim';

const present = (value: string | null): string | null => {
  const trimmed = value?.trim() ?? '';
  return trimmed === '' ? null : trimmed;
};

function place(notification: ClientNotification): string {
  return present(notification.conversationName) ?? present(notification.serverName) ?? FALLBACK_PLACE;
}

function title(notification: ClientNotification): string {
  const actor = present(notification.actorDisplayName);
  return actor === null ? place(notification) : `${actor} · ${place(notification)}`;
}

function body(notification: ClientNotification, labels: MentionLabels | null): string {
  const channel = present(notification.channelName);
  const conversation = present(notification.conversationName);
  const prefix = channel !== null ? `#${channel}: ` : conversation !== null ? `${conversation}: ` : '';
  const message = present(notification.body);
  const text = message !== null ? mentionText(message, labels) : (present(notification.title) ?? FALLBACK_BODY);
  const joined = `${prefix}${text}`.replace(/\s+/g, ' ').trim();
  if (joined === '') return FALLBACK_BODY;
  // Cut by characters, not UTF-16 units, so a Turkish or emoji text is never split mid-symbol.
  const symbols = Array.from(joined);
  if (symbols.length <= BODY_LIMIT) return joined;
  return `${symbols
    .slice(0, BODY_LIMIT - 1)
    .join('')
    .trimEnd()}…`;
}

/** The ids a click on the notification needs to open its source; absent ids are left out. */
function clickPayload(notification: ClientNotification): Record<string, string> {
  const payload: Record<string, string> = { kind: 'notification', notificationId: notification.id };
  const ids = {
    friendshipId: notification.friendshipId,
    serverId: notification.serverId,
    channelId: notification.channelId,
    messageId: notification.messageId,
    conversationId: notification.conversationId,
    conversationMessageId: notification.conversationMessageId,
  };
  for (const [name, value] of Object.entries(ids)) {
    if (value !== null) payload[name] = value;
  }
  return payload;
}

/** `labels` name the mentions in the text as its server's timeline does; null leaves them as written. */
export function desktopNoticeContent(
  notification: ClientNotification,
  labels: MentionLabels | null = null,
): DesktopNotification {
  return { title: title(notification), body: body(notification, labels), extra: clickPayload(notification) };
}
