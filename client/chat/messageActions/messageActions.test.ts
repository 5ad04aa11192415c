import { describe, expect, it } from 'vitest';
import type { MessageReaction } from '../messages/messageRecords';
import { visibleActions, type ActionAbilities, type ActionSubject } from './actionVisibility';
import { tallyAfterToggle } from './reactionTally';

const ME = 'me';
const base: ActionAbilities = {
  currentUserId: ME,
  mayManageMessages: false,
  mayAddReactions: false,
  supportsModeration: true,
};
const own: ActionSubject = { authorId: ME, isDeleted: false, pinnedAt: null };
const other: ActionSubject = { authorId: 'them', isDeleted: false, pinnedAt: null };

describe('message actions offered', () => {
  it.each<[string, ActionSubject, Partial<ActionAbilities>, string[]]>([
    ['own message, no permissions', own, {}, ['reply', 'edit', 'delete']],
    ['other message, no permissions', other, {}, ['reply', 'report']],
    ['other message, may react', other, { mayAddReactions: true }, ['reply', 'react', 'report']],
    ['other message, may manage', other, { mayManageMessages: true }, ['reply', 'pin', 'report']],
    [
      'pinned message offers unpin',
      { ...other, pinnedAt: '2026-01-01T00:00:00Z' },
      { mayManageMessages: true },
      ['reply', 'unpin', 'report'],
    ],
    [
      'own message, every permission',
      own,
      { mayManageMessages: true, mayAddReactions: true },
      ['reply', 'pin', 'react', 'edit', 'delete'],
    ],
    ['deleted message: no reaction, no report', { ...other, isDeleted: true }, { mayAddReactions: true }, ['reply']],
    [
      'conversation: no pin, edit or delete',
      own,
      { mayManageMessages: true, mayAddReactions: true, supportsModeration: false },
      ['reply', 'react'],
    ],
    ['signed-out user never owns a message', own, { currentUserId: null }, ['reply', 'report']],
  ])('%s', (_name, message, abilities, expected) => {
    expect(visibleActions(message, { ...base, ...abilities })).toEqual(expected);
  });
});

const smile = (count: number, mine: boolean): MessageReaction => ({
  key: 'u:🙂',
  kind: 'unicode',
  unicodeEmoji: '🙂',
  customEmoji: null,
  count,
  reactedByCurrentUser: mine,
});

describe('reactions after a toggle the service answered without reactions', () => {
  it.each<[string, MessageReaction[], boolean, { count: number; mine: boolean } | null]>([
    ['adding starts a pill at 1', [], true, { count: 1, mine: true }],
    ['adding to others raises the count', [smile(2, false)], true, { count: 3, mine: true }],
    ['adding twice does not count twice', [smile(2, true)], true, { count: 2, mine: true }],
    ['removing lowers the count', [smile(3, true)], false, { count: 2, mine: false }],
    ['removing the last one drops the pill', [smile(1, true)], false, null],
  ])('%s', (_name, before, added, after) => {
    const next = tallyAfterToggle(before, { unicodeEmoji: '🙂' }, added);
    expect(next.length).toBe(after ? 1 : 0);
    if (after) expect({ count: next[0].count, mine: next[0].reactedByCurrentUser }).toEqual(after);
  });
});
