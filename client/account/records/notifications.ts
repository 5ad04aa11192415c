// Notifications as the service sends them, and the flattened copy the client keeps.

export type NotificationKind =
  | 'channelTag'
  | 'reply'
  | 'reaction'
  | 'friendRequest'
  | 'friendAccepted'
  | 'conversation'
  | 'conversationVoicePing'
  | 'system';

const KIND_BY_SERVICE_TYPE: Record<string, NotificationKind> = {
  user_tagged: 'channelTag',
  role_tagged: 'channelTag',
  reply_received: 'reply',
  message_reacted: 'reaction',
  conversation_message_reacted: 'reaction',
  friend_request_received: 'friendRequest',
  friend_request_accepted: 'friendAccepted',
  conversation_message_received: 'conversation',
  conversation_member_added: 'conversation',
  conversation_voice_ping: 'conversationVoicePing',
};

export function notificationKind(serviceType: unknown): NotificationKind {
  return typeof serviceType === 'string' && Object.hasOwn(KIND_BY_SERVICE_TYPE, serviceType)
    ? KIND_BY_SERVICE_TYPE[serviceType]
    : 'system';
}

export interface ClientNotification {
  id: string;
  type: NotificationKind;
  rawType: string;
  title: string;
  body: string;
  preview: string;
  isRead: boolean;
  createdAt: string;
  readAt: string | null;
  friendshipId: string | null;
  serverId: string | null;
  serverName: string | null;
  channelId: string | null;
  channelName: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationName: string | null;
  conversationMessageId: string | null;
  actorId: string | null;
  actorDisplayName: string | null;
  actorAvatarUrl: string | null;
}

const CONTEXT_FIELDS = [
  'friendshipId',
  'serverId',
  'serverName',
  'channelId',
  'channelName',
  'messageId',
  'conversationId',
  'conversationName',
  'conversationMessageId',
] as const;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const optionalText = (value: unknown): string | null => (typeof value === 'string' ? value : null);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The client's copy of one service notification; null when it has no id to act on. */
export function normalizeNotification(raw: unknown): ClientNotification | null {
  if (!isRecord(raw) || typeof raw.id !== 'string' || raw.id === '') return null;
  const actor = isRecord(raw.actor) ? raw.actor : null;
  const context = Object.fromEntries(CONTEXT_FIELDS.map((field) => [field, optionalText(raw[field])])) as Record<
    (typeof CONTEXT_FIELDS)[number],
    string | null
  >;
  const body = text(raw.body);
  return {
    id: raw.id,
    type: notificationKind(raw.type),
    rawType: text(raw.type),
    title: text(raw.title),
    body,
    preview: body,
    isRead: raw.isRead === true,
    createdAt: text(raw.createdAt),
    readAt: optionalText(raw.readAt),
    ...context,
    actorId: actor ? optionalText(actor.userId) : null,
    actorDisplayName: actor ? optionalText(actor.displayName) : null,
    actorAvatarUrl: actor ? optionalText(actor.avatarUrl) : null,
  };
}

/** A list, or an object with a `notifications` list; anything else is empty. */
export function normalizeNotificationList(raw: unknown): ClientNotification[] {
  const list = Array.isArray(raw) ? raw : isRecord(raw) && Array.isArray(raw.notifications) ? raw.notifications : [];
  return list.map(normalizeNotification).filter((item): item is ClientNotification => item !== null);
}

export function normalizeUnreadCount(raw: unknown): number {
  const value = isRecord(raw) ? raw.unreadCount : raw;
  return typeof value === 'number' && Number.isFinite(value) ? Math.max(0, value) : 0;
}

export type ChannelTagCounts = Record<string, number>;

/** A list of `channelId`/`count`, or a map, possibly wrapped; counts of zero or less dropped. */
export function normalizeChannelTagCounts(raw: unknown): ChannelTagCounts {
  const source = isRecord(raw) && 'channelTagCounts' in raw ? raw.channelTagCounts : raw;
  const counts: ChannelTagCounts = {};
  if (Array.isArray(source)) {
    for (const entry of source) {
      if (!isRecord(entry) || typeof entry.channelId !== 'string') continue;
      if (typeof entry.count !== 'number' || !Number.isFinite(entry.count) || entry.count <= 0) continue;
      counts[entry.channelId] = entry.count;
    }
  } else if (isRecord(source)) {
    for (const [channelId, count] of Object.entries(source)) {
      if (typeof count === 'number' && Number.isFinite(count) && count > 0) counts[channelId] = count;
    }
  }
  return counts;
}

export interface NotificationCenterSnapshot {
  notifications: ClientNotification[];
  channelTagCounts: ChannelTagCounts;
  unreadCount: number;
}

export const EMPTY_NOTIFICATION_CENTER: NotificationCenterSnapshot = {
  notifications: [],
  channelTagCounts: {},
  unreadCount: 0,
};
