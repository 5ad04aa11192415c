import { describe, expect, it } from 'vitest';
import { at, channelMessage } from '../testing/messageFactory';
import { headerFlags } from './headerGrouping';
import { isRecentUnread, type UnreadMarkers } from './recentUnread';

describe('header grouping', () => {
  it.each([
    ['same author 300 s apart continues the group', 'u1', 300, [true, false]],
    ['same author 300.001 s apart starts a new group', 'u1', 300.001, [true, true]],
    ['another author always starts a group', 'u2', 1, [true, true]],
  ])('%s', (_name, secondAuthor, gapSeconds, expected) => {
    const list = [
      channelMessage('1', { authorId: 'u1', createdAt: at(0) }),
      channelMessage('2', { authorId: secondAuthor, createdAt: at(gapSeconds) }),
    ];
    expect(headerFlags(list)).toEqual(expected);
  });

  it('an unreadable time starts a new group', () => {
    const list = [channelMessage('1', { createdAt: at(0) }), channelMessage('2', { createdAt: 'garbage' })];
    expect(headerFlags(list)).toEqual([true, true]);
  });
});

describe('recent unread marking', () => {
  const markers: UnreadMarkers = { currentUserId: 'me', firstUnreadMessageId: 'first', firstUnreadAt: at(100) };
  it.each<[string, string, Parameters<typeof channelMessage>[1], UnreadMarkers, boolean]>([
    ['the first unread message', 'first', { createdAt: at(100) }, markers, true],
    [
      'a message after the first unread time',
      'm',
      { createdAt: at(101) },
      { ...markers, firstUnreadMessageId: null },
      true,
    ],
    ['a message at the first unread time', 'm', { createdAt: at(100) }, markers, false],
    ['my own message', 'm', { authorId: 'me', createdAt: at(200) }, markers, false],
    ['an unreadable time', 'first', { createdAt: 'nope' }, markers, false],
    [
      'first unread but older than my joining',
      'first',
      { createdAt: at(100) },
      { ...markers, joinedAt: at(150) },
      false,
    ],
    ['after my joining', 'm', { createdAt: at(200) }, { ...markers, joinedAt: at(150) }, true],
    ['no markers', 'm', { createdAt: at(200) }, { currentUserId: 'me' }, false],
  ])('%s', (_name, id, fields, given, expected) => {
    expect(isRecentUnread(channelMessage(id, fields), given)).toBe(expected);
  });
});
