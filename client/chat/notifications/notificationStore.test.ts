import { describe, expect, it } from 'vitest';
import type { ClientNotification } from '../../account/records/notifications';
import { createNotificationStore, type NotificationState } from './notificationStore';

const NOW = '2026-03-01T12:00:00.000Z';

function note(id: string, fields: Partial<ClientNotification> = {}): ClientNotification {
  return {
    id,
    type: 'channelTag',
    rawType: 'user_tagged',
    title: `title ${id}`,
    body: '',
    preview: '',
    isRead: false,
    createdAt: '2026-03-01T10:00:00.000Z',
    readAt: null,
    friendshipId: null,
    serverId: 's1',
    serverName: 'Server',
    channelId: 'c1',
    channelName: 'general',
    messageId: `m-${id}`,
    conversationId: null,
    conversationName: null,
    conversationMessageId: null,
    actorId: 'u2',
    actorDisplayName: 'Mert',
    actorAvatarUrl: null,
    ...fields,
  };
}

function storeWith(state: NotificationState) {
  const store = createNotificationStore(() => NOW);
  store.getState().applyCenterSnapshot(state.notifications, state.channelTagCounts, state.unreadCount);
  return store;
}

type TestStore = ReturnType<typeof storeWith>;

interface CountingCase {
  name: string;
  start: NotificationState;
  act: (store: TestStore) => void;
  expected: ReturnType<typeof summary>;
}

const summary = (state: NotificationState) => ({
  ids: state.notifications.map((item) => item.id),
  read: state.notifications.filter((item) => item.isRead).map((item) => item.id),
  unreadCount: state.unreadCount,
  channelTagCounts: state.channelTagCounts,
});

describe('notification store counting', () => {
  const unreadA = note('a', { createdAt: '2026-03-01T09:00:00.000Z' });
  const readA = { ...unreadA, isRead: true, readAt: '2026-03-01T09:30:00.000Z' };
  const unreadB = note('b', { createdAt: '2026-03-01T11:00:00.000Z', channelId: 'c2' });
  const inConversation = note('d', {
    channelId: null,
    serverId: null,
    conversationId: 'k1',
    type: 'conversation',
    createdAt: '2026-03-01T08:00:00.000Z',
  });

  it.each<CountingCase>([
    {
      name: 'a new unread record goes in front and raises the total',
      start: { notifications: [unreadA], unreadCount: 1, channelTagCounts: { c1: 1 } },
      act: (s) => s.getState().upsertNotification(unreadB),
      expected: { ids: ['b', 'a'], read: [], unreadCount: 2, channelTagCounts: { c1: 1 } },
    },
    {
      name: 'a new read record leaves the total',
      start: { notifications: [], unreadCount: 0, channelTagCounts: {} },
      act: (s) => s.getState().upsertNotification(readA),
      expected: { ids: ['a'], read: ['a'], unreadCount: 0, channelTagCounts: {} },
    },
    {
      name: 'the same unread record twice counts once',
      start: { notifications: [unreadA], unreadCount: 1, channelTagCounts: { c1: 1 } },
      act: (s) => s.getState().upsertNotification({ ...unreadA, title: 'edited' }),
      expected: { ids: ['a'], read: [], unreadCount: 1, channelTagCounts: { c1: 1 } },
    },
    {
      name: 'an already read record upserted read again leaves the total',
      start: { notifications: [readA], unreadCount: 3, channelTagCounts: {} },
      act: (s) => s.getState().upsertNotification(readA),
      expected: { ids: ['a'], read: ['a'], unreadCount: 3, channelTagCounts: {} },
    },
    {
      name: 'a read record becoming unread raises the total',
      start: { notifications: [readA], unreadCount: 0, channelTagCounts: {} },
      act: (s) => s.getState().upsertNotification(unreadA),
      expected: { ids: ['a'], read: [], unreadCount: 1, channelTagCounts: {} },
    },
    {
      name: 'an unread record becoming read lowers the total, never below zero, mention counts untouched',
      start: { notifications: [unreadA], unreadCount: 0, channelTagCounts: { c1: 1 } },
      act: (s) => s.getState().upsertNotification(readA),
      expected: { ids: ['a'], read: ['a'], unreadCount: 0, channelTagCounts: { c1: 1 } },
    },
    {
      name: 'reading one of two mentions lowers its channel by one',
      start: { notifications: [unreadA, note('a2')], unreadCount: 2, channelTagCounts: { c1: 2 } },
      act: (s) => s.getState().markNotificationAsRead('a'),
      expected: { ids: ['a2', 'a'], read: ['a'], unreadCount: 1, channelTagCounts: { c1: 1 } },
    },
    {
      name: 'reading the last mention removes the channel entry',
      start: { notifications: [unreadA, unreadB], unreadCount: 2, channelTagCounts: { c1: 1, c2: 1 } },
      act: (s) => s.getState().markNotificationAsRead('a'),
      expected: { ids: ['b', 'a'], read: ['a'], unreadCount: 1, channelTagCounts: { c2: 1 } },
    },
    {
      name: 'reading a record that is already read changes nothing',
      start: { notifications: [readA], unreadCount: 2, channelTagCounts: { c1: 2 } },
      act: (s) => s.getState().markNotificationAsRead('a'),
      expected: { ids: ['a'], read: ['a'], unreadCount: 2, channelTagCounts: { c1: 2 } },
    },
    {
      name: 'reading an unknown id changes nothing',
      start: { notifications: [unreadA], unreadCount: 1, channelTagCounts: { c1: 1 } },
      act: (s) => s.getState().markNotificationAsRead('zzz'),
      expected: { ids: ['a'], read: [], unreadCount: 1, channelTagCounts: { c1: 1 } },
    },
    {
      name: 'reading a channel marks its records, drops its count and lowers the total by those marked',
      start: {
        notifications: [unreadA, note('a2'), unreadB],
        unreadCount: 5,
        channelTagCounts: { c1: 4, c2: 1 },
      },
      act: (s) => s.getState().markChannelNotificationsAsRead('c1'),
      expected: { ids: ['b', 'a2', 'a'], read: ['a2', 'a'], unreadCount: 3, channelTagCounts: { c2: 1 } },
    },
    {
      name: 'reading a channel with a count but no held records still drops its badge',
      start: { notifications: [unreadB], unreadCount: 3, channelTagCounts: { c1: 2, c2: 1 } },
      act: (s) => s.getState().markChannelNotificationsAsRead('c1'),
      expected: { ids: ['b'], read: [], unreadCount: 3, channelTagCounts: { c2: 1 } },
    },
    {
      name: 'reading a conversation marks only its records and leaves mention counts',
      start: { notifications: [unreadA, inConversation], unreadCount: 2, channelTagCounts: { c1: 1 } },
      act: (s) => s.getState().markConversationNotificationsAsRead('k1'),
      expected: { ids: ['a', 'd'], read: ['d'], unreadCount: 1, channelTagCounts: { c1: 1 } },
    },
    {
      name: 'reading everything empties the counts',
      start: { notifications: [unreadA, unreadB], unreadCount: 7, channelTagCounts: { c1: 1, c2: 1 } },
      act: (s) => s.getState().markAllNotificationsAsRead(),
      expected: { ids: ['b', 'a'], read: ['b', 'a'], unreadCount: 0, channelTagCounts: {} },
    },
    {
      name: 'a counts snapshot replaces total and counts, keeps the list, drops counts of zero or less',
      start: { notifications: [unreadA], unreadCount: 1, channelTagCounts: { c1: 1 } },
      act: (s) => s.getState().applyCountsSnapshot(4, { c2: 3, c3: 0, c4: -1 }),
      expected: { ids: ['a'], read: [], unreadCount: 4, channelTagCounts: { c2: 3 } },
    },
    {
      name: 'a negative total from a snapshot reads as zero',
      start: { notifications: [], unreadCount: 2, channelTagCounts: {} },
      act: (s) => s.getState().applyCountsSnapshot(-3, {}),
      expected: { ids: [], read: [], unreadCount: 0, channelTagCounts: {} },
    },
    {
      name: 'a centre snapshot replaces everything and sorts newest first',
      start: { notifications: [unreadB], unreadCount: 9, channelTagCounts: { c2: 9 } },
      act: (s) =>
        s
          .getState()
          .applyCenterSnapshot(
            [inConversation, readA, note('late', { createdAt: 'not a time' }), unreadB],
            { c1: 1 },
            2,
          ),
      expected: { ids: ['b', 'a', 'd', 'late'], read: ['a'], unreadCount: 2, channelTagCounts: { c1: 1 } },
    },
    {
      name: 'reset empties the store',
      start: { notifications: [unreadA], unreadCount: 1, channelTagCounts: { c1: 1 } },
      act: (s) => s.getState().reset(),
      expected: { ids: [], read: [], unreadCount: 0, channelTagCounts: {} },
    },
  ])('$name', ({ start, act, expected }) => {
    const store = storeWith(start);
    act(store);
    expect(summary(store.getState())).toEqual(expected);
  });

  it('stamps the read time only where none was kept', () => {
    const keptTime = '2026-02-01T00:00:00.000Z';
    const store = storeWith({
      notifications: [note('a'), note('b', { readAt: keptTime })],
      unreadCount: 2,
      channelTagCounts: { c1: 2 },
    });
    store.getState().markChannelNotificationsAsRead('c1');
    const readAt = Object.fromEntries(store.getState().notifications.map((item) => [item.id, item.readAt]));
    expect(readAt).toEqual({ a: NOW, b: keptTime });
  });

  it('keeps the same counts object while a change leaves the counts alone, so subscribers do not re-render', () => {
    const store = storeWith({ notifications: [], unreadCount: 0, channelTagCounts: { c1: 1 } });
    const before = store.getState().channelTagCounts;
    store.getState().upsertNotification(note('x', { channelId: 'c9' }));
    store.getState().markConversationNotificationsAsRead('none');
    store.getState().markChannelNotificationsAsRead('c-unknown');
    expect(store.getState().channelTagCounts).toBe(before);
  });
});
