// What one entry of the notification centre says: its kind label, headline, preview, the place it
// came from and the letter standing in for a missing avatar.
import type { ClientNotification, NotificationKind } from '../../../account/records/notifications';
import type { MentionLabels } from '../../composer/mentionTokens';
import { mentionText } from '../../messages/mentionText';

export type Translate = (key: string, params?: Record<string, string | number>) => string;

/** Fixed text of the product for a notification whose server is not known. */
export const UNKNOWN_SERVER = 'Bilinmeyen sunucu';

const KIND_LABELS: Record<NotificationKind, string> = {
  channelTag: 'notifications.kind.tag',
  reply: 'notifications.kind.reply',
  reaction: 'notifications.kind.reaction',
  friendRequest: 'notifications.kind.friend',
  friendAccepted: 'notifications.kind.friend',
  conversation: 'notifications.kind.conversation',
  conversationVoicePing: 'notifications.kind.call',
  system: 'notifications.kind.default',
};

const ACTOR_HEADLINES: Partial<Record<NotificationKind, string>> = {
  channelTag: 'notifications.headline.tag',
  reply: 'notifications.headline.reply',
  reaction: 'notifications.headline.reaction',
  friendRequest: 'notifications.headline.friendRequest',
  friendAccepted: 'notifications.headline.friendAccepted',
};

const present = (value: string | null | undefined): string | null => {
  const trimmed = value?.trim() ?? '';
  return trimmed === '' ? null : trimmed;
};

export function kindLabelKey(kind: NotificationKind): string {
  return KIND_LABELS[kind] ?? KIND_LABELS.system;
}

export function headline(notification: ClientNotification, t: Translate): string {
  const title = present(notification.title);
  if (title !== null) return title;
  const actorKey = ACTOR_HEADLINES[notification.type];
  if (actorKey)
    return t(actorKey, { actor: present(notification.actorDisplayName) ?? t('notifications.actor.someone') });
  if (notification.type === 'conversation') {
    return present(notification.conversationName) ?? t('notifications.headline.conversationDefault');
  }
  if (notification.type === 'conversationVoicePing') {
    return present(notification.conversationName) ?? t('notifications.headline.callDefault');
  }
  return present(notification.actorDisplayName) ?? t('notifications.headline.default');
}

/** The message text, its mentions named as the server's timeline names them (`labels` null: as written). */
export function preview(notification: ClientNotification, t: Translate, labels: MentionLabels | null): string {
  const text = present(notification.preview) ?? present(notification.body);
  if (text !== null) return mentionText(text, labels);
  return t(notification.type === 'channelTag' ? 'notifications.preview.tag' : 'notifications.preview.default');
}

export interface PlaceNames {
  serverName(serverId: string): string | null;
  channelName(serverId: string, channelId: string): string | null;
}

export function context(notification: ClientNotification, names: PlaceNames): string {
  const server =
    present(notification.conversationName) ??
    present(notification.serverName) ??
    (notification.serverId ? present(names.serverName(notification.serverId)) : null) ??
    UNKNOWN_SERVER;
  const channel =
    present(notification.channelName) ??
    (notification.serverId && notification.channelId
      ? present(names.channelName(notification.serverId, notification.channelId))
      : null);
  return channel === null ? server : `${server} • #${channel}`;
}

export function avatarInitial(notification: ClientNotification): string {
  const name =
    present(notification.actorDisplayName) ??
    present(notification.serverName) ??
    present(notification.channelName) ??
    'Murmika';
  return Array.from(name)[0]?.toLocaleUpperCase() ?? 'N';
}
