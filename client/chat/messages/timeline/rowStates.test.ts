import { describe, expect, it } from 'vitest';
import { at, channelMessage, conversationMessage } from '../../testing/messageFactory';
import { rowState, type RowContext, type RowState } from './rowStates';

const history = [
  channelMessage('a', { authorId: 'u1', createdAt: at(0) }),
  channelMessage('b', { authorId: 'u1', createdAt: at(60) }),
  channelMessage('c', { authorId: 'me', createdAt: at(120) }),
  channelMessage('d', { authorId: 'u1', createdAt: at(180) }),
  channelMessage('e', { authorId: 'u1', createdAt: at(600) }),
];

const channel: RowContext = {
  kind: 'channel',
  currentUserId: 'me',
  highlightedId: 'd',
  markers: { currentUserId: 'me', firstUnreadMessageId: 'c', firstUnreadAt: at(120) },
};

describe('timeline row states', () => {
  it.each<[string, number, RowState]>([
    ['first row opens a group', 0, { own: false, showsHeader: true, highlighted: false, recentUnread: false }],
    [
      'same author a minute later continues it',
      1,
      { own: false, showsHeader: false, highlighted: false, recentUnread: false },
    ],
    [
      'my own first-unread message is never marked unread',
      2,
      { own: true, showsHeader: true, highlighted: false, recentUnread: false },
    ],
    [
      'the highlighted message after the first unread',
      3,
      { own: false, showsHeader: true, highlighted: true, recentUnread: true },
    ],
    [
      'same author after more than 300 s opens a new group',
      4,
      { own: false, showsHeader: true, highlighted: false, recentUnread: true },
    ],
  ])('%s', (_name, index, expected) => {
    expect(rowState(history, index, channel)).toEqual(expected);
  });

  it('conversations show every header and mark nothing unread or highlighted', () => {
    const list = history.map((message) => conversationMessage(message.id, message));
    const states = list.map((_, index) =>
      rowState(list, index, { kind: 'conversation', currentUserId: 'me', highlightedId: 'd', markers: null }),
    );
    expect(states.every((state) => state.showsHeader && !state.highlighted && !state.recentUnread)).toBe(true);
    expect(states.map((state) => state.own)).toEqual([false, false, true, false, false]);
  });
});
