import { describe, expect, it } from 'vitest';
import {
  memberDisplayName,
  mergeMembersById,
  normalizeReadState,
  normalizeVoiceJoinGrant,
  type ServerMember,
} from './community';
import { normalizeLegalCatalog } from './legal';
import { prependOlderMessages } from './messages';
import {
  normalizeChannelTagCounts,
  normalizeNotification,
  normalizeNotificationList,
  normalizeUnreadCount,
} from './notifications';
import { readPresence } from './presence';
import { holdsPermission, permissionLabelKey } from './permissions';
import { appendSearchEntries, normalizePinnedMessages, normalizeSearchPage } from './searchResults';
import { normalizeFriendsOverview, sortConversations, type ConversationSummary } from './social';
import { normalizeUser, readAuthResponse } from './user';

const t = (key: string, params?: Record<string, string | number>) =>
  params ? `${key}:${JSON.stringify(params)}` : key;

describe('user', () => {
  it('fills defaults and reads unknown statuses as offline', () => {
    expect(normalizeUser({ id: 'u', status: 'away', isPlatformAdmin: 'yes' })).toEqual({
      id: 'u',
      username: '',
      displayName: '',
      email: '',
      avatarUrl: null,
      status: 'offline',
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    });
    expect(readPresence('dnd')).toBe('dnd');
  });

  it.each([
    [{ user: {}, accessToken: 'a', refreshToken: 'r' }, true],
    [{ user: {}, accessToken: '', refreshToken: 'r' }, false],
    [{ user: {} }, false],
    ['text', false],
  ])('auth response %#', (raw, usable) => {
    expect(readAuthResponse(raw) !== null).toBe(usable);
  });
});

describe('notifications', () => {
  it.each([
    ['user_tagged', 'channelTag'],
    ['role_tagged', 'channelTag'],
    ['reply_received', 'reply'],
    ['conversation_message_reacted', 'reaction'],
    ['friend_request_received', 'friendRequest'],
    ['friend_request_accepted', 'friendAccepted'],
    ['conversation_member_added', 'conversation'],
    ['conversation_voice_ping', 'conversationVoicePing'],
    ['brand_new_type', 'system'],
    ['toString', 'system'],
  ])('%s becomes %s', (type, kind) => {
    const notification = normalizeNotification({
      id: 'n1',
      type,
      title: 'T',
      body: 'B',
      isRead: false,
      createdAt: 'x',
    });
    expect(notification?.type).toBe(kind);
    expect(notification?.rawType).toBe(type);
  });

  it('flattens the actor and copies the body as preview', () => {
    const notification = normalizeNotification({
      id: 'n1',
      type: 'reply_received',
      body: 'hello',
      channelId: 'c1',
      actor: { userId: 'u2', displayName: 'Bo' },
    });
    expect(notification).toMatchObject({
      preview: 'hello',
      channelId: 'c1',
      serverId: null,
      actorId: 'u2',
      actorDisplayName: 'Bo',
      actorAvatarUrl: null,
    });
  });

  it.each([
    [[{ id: 'a' }, { id: 'b' }], 2],
    [{ notifications: [{ id: 'a' }, { noId: true }] }, 1],
    [{ items: [{ id: 'a' }] }, 0],
    [null, 0],
  ])('list shape %#', (raw, count) => {
    expect(normalizeNotificationList(raw)).toHaveLength(count);
  });

  it.each([
    [
      [
        { channelId: 'c1', count: 2 },
        { channelId: 5, count: 1 },
        { channelId: 'c2', count: 'x' },
        { channelId: 'c3', count: 0 },
      ],
      { c1: 2 },
    ],
    [{ c1: 3, c2: 0, c3: -1 }, { c1: 3 }],
    [{ channelTagCounts: { c1: 1 } }, { c1: 1 }],
    [{ channelTagCounts: [{ channelId: 'c9', count: 4 }] }, { c9: 4 }],
    ['garbage', {}],
  ])('channel tag counts %#', (raw, expected) => {
    expect(normalizeChannelTagCounts(raw)).toEqual(expected);
  });

  it.each([
    [{ unreadCount: 4 }, 4],
    [{ unreadCount: 'four' }, 0],
    [7, 7],
    [null, 0],
  ])('unread count %#', (raw, expected) => {
    expect(normalizeUnreadCount(raw)).toBe(expected);
  });
});

describe('search and pins', () => {
  const message = (id: string, content: string, attachments: unknown[] = []) => ({ id, content, attachments });

  it('reads every accepted page shape', () => {
    expect(normalizeSearchPage([message('m1', 'hi')], t)).toMatchObject({
      entries: [{ excerpt: 'hi' }],
      nextCursor: null,
    });
    expect(normalizeSearchPage({ messages: [message('m1', 'hi')], beforeMessageId: 'm1' }, t).nextCursor).toBe('m1');
    expect(
      normalizeSearchPage({ results: [{ message: message('m2', 'x'), excerpt: 'match' }], cursor: 'c' }, t),
    ).toMatchObject({
      entries: [{ excerpt: 'match' }],
      nextCursor: 'c',
    });
    expect(normalizeSearchPage({ items: [{ noId: 1 }, message('m3', '')] }, t).entries).toHaveLength(1);
  });

  it('makes excerpts from content, attachments or neither', () => {
    const long = 'a'.repeat(181);
    const [cut, attached, empty, blankGiven] = normalizeSearchPage(
      [
        message('1', long),
        message('2', '  ', [{}, {}]),
        message('3', ''),
        { message: message('4', 'body'), excerpt: '  ' },
      ],
      t,
    ).entries;
    expect(cut.excerpt).toBe('a'.repeat(177) + '...');
    expect(attached.excerpt).toBe('chat.attachmentCount:{"count":2}');
    expect(empty.excerpt).toBe('chat.contentUnavailable');
    expect(blankGiven.excerpt).toBe('body');
    expect(normalizeSearchPage([message('1', 'a'.repeat(180))], t).entries[0].excerpt).toHaveLength(180);
  });

  it('appends only unseen messages', () => {
    const first = normalizeSearchPage([message('1', 'a'), message('2', 'b')], t).entries;
    const more = normalizeSearchPage([message('2', 'b'), message('3', 'c')], t).entries;
    expect(appendSearchEntries(first, more).map((entry) => entry.message.id)).toEqual(['1', '2', '3']);
  });

  it.each([
    [[{ id: 'p1' }], 1],
    [{ messages: [{ id: 'p1' }, { id: 'p2' }] }, 2],
    [{ items: [{ id: 'p1' }, 'x'] }, 1],
    [{}, 0],
  ])('pins %#', (raw, count) => {
    expect(normalizePinnedMessages(raw)).toHaveLength(count);
  });
});

describe('community', () => {
  const member = (userId: string, displayName: string, nickname?: string) =>
    ({ userId, displayName, nickname }) as ServerMember;

  it('shows the nickname when there is one', () => {
    expect(memberDisplayName(member('u', 'Ada'))).toBe('Ada');
    expect(memberDisplayName(member('u', 'Ada', 'Countess'))).toBe('Countess');
  });

  it('merges directory pages by user id in place', () => {
    const merged = mergeMembersById([member('a', 'A'), member('b', 'B')], [member('b', 'B2'), member('c', 'C')]);
    expect(merged.map((m) => `${m.userId}:${m.displayName}`)).toEqual(['a:A', 'b:B2', 'c:C']);
  });

  it('reads negative unread counts as zero', () => {
    expect(normalizeReadState({ channelId: 'c', unreadCount: -3 }).unreadCount).toBe(0);
  });

  it('fills voice grant defaults by scope', () => {
    expect(normalizeVoiceJoinGrant({ token: 't', url: 'u' }, 'channel')).toMatchObject({
      canPublishMicrophone: true,
      canShareScreen: true,
      participants: [],
    });
    expect(normalizeVoiceJoinGrant({ token: 't', url: 'u' }, 'conversation').canShareScreen).toBe(false);
  });

  it('grants everything to owners and administrators', () => {
    expect(holdsPermission('KickMembers', [], true)).toBe(true);
    expect(holdsPermission('KickMembers', ['Administrator'], false)).toBe(true);
    expect(holdsPermission('KickMembers', ['Speak'], false)).toBe(false);
    expect(permissionLabelKey('CreateInvites')).toBe('serverPermissions.createInvites.label');
  });

  it('does not duplicate messages when prepending older ones', () => {
    expect(prependOlderMessages([{ id: '3' }, { id: '4' }], [{ id: '2' }, { id: '3' }]).map((m) => m.id)).toEqual([
      '2',
      '3',
      '4',
    ]);
  });
});

describe('social and legal', () => {
  it('orders conversations by last message, else update time', () => {
    const conversation = (id: string, lastMessageAt: string | null, updatedAt: string) =>
      ({ id, lastMessageAt, updatedAt }) as ConversationSummary;
    const sorted = sortConversations([
      conversation('old', null, '2024-01-01T00:00:00Z'),
      conversation('recent', '2024-03-01T00:00:00Z', '2024-01-01T00:00:00Z'),
      conversation('updated', null, '2024-02-01T00:00:00Z'),
    ]);
    expect(sorted.map((c) => c.id)).toEqual(['recent', 'updated', 'old']);
  });

  it('fills missing overview lists', () => {
    expect(normalizeFriendsOverview({ friends: [{ userId: 'u' }] })).toMatchObject({
      friends: [{ userId: 'u' }],
      blockedByUsers: [],
    });
  });

  it('drops legal documents that cannot be accepted and fills section lists', () => {
    const catalog = normalizeLegalCatalog({
      documents: [
        { slug: 'terms', version: 2, title: 'Terms', requiredForRegistration: true, sections: [{ title: 'A' }] },
        { title: 'No slug' },
      ],
    });
    expect(catalog.documents).toEqual([
      expect.objectContaining({ slug: 'terms', version: '2', sections: [{ title: 'A', paragraphs: [], bullets: [] }] }),
    ]);
  });
});
