import { describe, expect, it, vi } from 'vitest';
import type { ClientNotification, NotificationKind } from '../../../account/records/notifications';
import { formatRelativeTime } from '../../../foundation/i18n';
import { mentionLabelsFrom } from '../../servers/serverMentionLabels';
import { member } from '../../testing/communityFactory';
import { createNotificationStore } from '../notificationStore';
import { markAllRead, openEntry, type CenterDeps } from './centerActions';
import { avatarInitial, context, headline, kindLabelKey, preview, UNKNOWN_SERVER } from './notificationEntry';

function note(fields: Partial<ClientNotification> = {}): ClientNotification {
  return {
    id: 'n1',
    type: 'channelTag',
    rawType: 'user_tagged',
    title: '',
    body: '',
    preview: '',
    isRead: false,
    createdAt: '2026-03-01T10:00:00Z',
    readAt: null,
    friendshipId: null,
    serverId: null,
    serverName: null,
    channelId: null,
    channelName: null,
    messageId: null,
    conversationId: null,
    conversationName: null,
    conversationMessageId: null,
    actorId: 'u2',
    actorDisplayName: 'Mert',
    actorAvatarUrl: null,
    ...fields,
  };
}

const t = (key: string, params?: Record<string, string | number>) =>
  params ? `${key}(${Object.values(params).join(',')})` : key;

describe('notification entries', () => {
  it.each<[NotificationKind, string, string]>([
    ['channelTag', 'notifications.kind.tag', 'notifications.headline.tag(Mert)'],
    ['reply', 'notifications.kind.reply', 'notifications.headline.reply(Mert)'],
    ['reaction', 'notifications.kind.reaction', 'notifications.headline.reaction(Mert)'],
    ['friendRequest', 'notifications.kind.friend', 'notifications.headline.friendRequest(Mert)'],
    ['friendAccepted', 'notifications.kind.friend', 'notifications.headline.friendAccepted(Mert)'],
    ['conversation', 'notifications.kind.conversation', 'notifications.headline.conversationDefault'],
    ['conversationVoicePing', 'notifications.kind.call', 'notifications.headline.callDefault'],
    ['system', 'notifications.kind.default', 'Mert'],
  ])('%s: kind label and headline without a title', (kind, label, expected) => {
    expect(kindLabelKey(kind)).toBe(label);
    expect(headline(note({ type: kind }), t)).toBe(expected);
  });

  it.each<[string, Partial<ClientNotification>, string]>([
    ['a title wins', { title: ' Mert replied ' }, 'Mert replied'],
    ['no actor reads "Someone"', { actorDisplayName: ' ' }, 'notifications.headline.tag(notifications.actor.someone)'],
    ['a conversation names itself', { type: 'conversation', conversationName: 'Proje' }, 'Proje'],
    ['a system note without an actor', { type: 'system', actorDisplayName: null }, 'notifications.headline.default'],
  ])('headline: %s', (_name, fields, expected) => {
    expect(headline(note(fields), t)).toBe(expected);
  });

  it.each<[string, Partial<ClientNotification>, string]>([
    ['the preview', { preview: 'hey', body: 'body' }, 'hey'],
    ['else the body', { body: 'body' }, 'body'],
    ['a mention without text', {}, 'notifications.preview.tag'],
    ['another kind without text', { type: 'reply' }, 'notifications.preview.default'],
  ])('preview: %s', (_name, fields, expected) => {
    expect(preview(note(fields), t, null)).toBe(expected);
  });

  it('names mentions in the preview as the timeline does', () => {
    const ada = '11111111-1111-1111-1111-111111111111';
    const labels = mentionLabelsFrom([member(ada, { displayName: 'Ada' })], []);
    expect(preview(note({ preview: `<@${ada}> bakar mısın` }), t, labels)).toBe('@Ada bakar mısın');
  });

  const names = {
    serverName: (id: string) => (id === 's1' ? 'Tasarım' : null),
    channelName: (serverId: string, channelId: string) => (channelId === 'c1' ? 'general' : null),
  };
  it.each<[string, Partial<ClientNotification>, string]>([
    ['record names', { serverName: 'Ekip', channelName: 'duyuru' }, 'Ekip • #duyuru'],
    ['names from the server store', { serverId: 's1', channelId: 'c1' }, 'Tasarım • #general'],
    ['conversation first', { conversationName: 'Proje', serverName: 'Ekip' }, 'Proje'],
    ['nothing known', {}, UNKNOWN_SERVER],
  ])('context: %s', (_name, fields, expected) => {
    expect(context(note(fields), names)).toBe(expected);
  });

  it.each<[Partial<ClientNotification>, string]>([
    [{ actorDisplayName: 'şule' }, 'Ş'],
    [{ actorDisplayName: null, serverName: 'ekip' }, 'E'],
    [{ actorDisplayName: null }, 'M'],
  ])('avatar letter of %j is %s', (fields, expected) => {
    expect(avatarInitial(note(fields))).toBe(expected);
  });

  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each<[string, string]>([
    ['not a time', 'Just now'],
    ['2026-03-10T11:59:40Z', 'Just now'],
    ['2026-03-10T11:55:00Z', '5 minutes ago'],
    ['2026-03-10T09:00:00Z', '3 hours ago'],
    ['2026-03-09T12:00:00Z', 'yesterday'],
    ['2026-02-01T12:00:00Z', 'Feb 01'],
  ])('time %s reads %s', (time, expected) => {
    expect(formatRelativeTime(time, 'en', now)).toBe(expected);
  });
});

function deps(overrides: Partial<CenterDeps> = {}) {
  const notifications = createNotificationStore();
  const base = {
    notifications,
    workspace: {
      getState: () => ({ activeWorkspace: 'server', setActiveWorkspace: vi.fn(), setSelectedConversationId: vi.fn() }),
    },
    servers: {
      getState: () => ({
        servers: [{ id: 's1' }],
        activeServerId: 's1',
        channels: {
          s1: [
            { id: 'c0', type: 'text', position: 0 },
            { id: 'c1', type: 'text', position: 1 },
          ],
        },
      }),
    },
    conversations: { getState: () => ({ upsertConversationSummary: vi.fn() }) },
    channelMessages: { getState: () => ({ queueJumpTarget: vi.fn() }) },
    markAsRead: vi.fn().mockResolvedValue(undefined),
    markAllAsRead: vi.fn().mockRejectedValue(new Error('offline')),
    getConversation: vi.fn(),
    openServer: vi.fn().mockResolvedValue(undefined),
    selectChannel: vi.fn(),
    ...overrides,
  };
  return base as unknown as CenterDeps & typeof base;
}

describe('notification centre actions', () => {
  it('"Mark as read" reads everything locally even when the service request fails', async () => {
    const d = deps();
    d.notifications.getState().applyCenterSnapshot([note(), note({ id: 'n2', channelId: 'c1' })], { c1: 1 }, 2);
    markAllRead(d);
    await Promise.resolve();
    const state = d.notifications.getState();
    expect(state.unreadCount).toBe(0);
    expect(state.channelTagCounts).toEqual({});
    expect(state.notifications.every((item) => item.isRead)).toBe(true);
  });

  it('opening an entry reads it and selects its channel with a jump to the message', async () => {
    const d = deps();
    d.notifications
      .getState()
      .applyCenterSnapshot([note({ serverId: 's1', channelId: 'c1', messageId: 'm1' })], { c1: 1 }, 1);
    await openEntry(d.notifications.getState().notifications[0], d);
    expect(d.markAsRead).toHaveBeenCalledWith(['n1']);
    expect(d.notifications.getState().unreadCount).toBe(0);
    expect(d.openServer).not.toHaveBeenCalled();
    expect(d.selectChannel).toHaveBeenCalledWith(expect.objectContaining({ id: 'c1' }));
  });

  it('a notification of a server the user left opens nothing', async () => {
    const d = deps();
    await openEntry(note({ serverId: 'gone', channelId: 'c1' }), d);
    expect(d.selectChannel).not.toHaveBeenCalled();
    expect(d.openServer).not.toHaveBeenCalled();
  });
});
