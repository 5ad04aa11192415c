import { describe, expect, it } from 'vitest';
import type { ConversationSummary } from '../../account/records';
import { composerState } from './composerState';

const partner = { userId: 'p', username: 'pat', displayName: 'Pat' };
const member = (userId: string) => ({
  userId,
  username: userId,
  displayName: userId,
  status: 'online' as const,
  isOwner: false,
});
const direct: ConversationSummary = {
  id: 'd',
  type: 'direct',
  members: [member('me'), member('p')],
  updatedAt: '2026-01-01T00:00:00Z',
};
const group: ConversationSummary = { ...direct, id: 'g', type: 'group', name: 'Team' };
const blockedEntry = { userId: 'p', username: 'pat', displayName: 'Pat', blockedAt: '2026-01-01T00:00:00Z' };

describe('composer state by relationship', () => {
  it.each([
    [
      'a friend in a direct conversation',
      direct,
      [],
      [],
      { kind: 'open', placeholderKey: 'social.friendsCenter.composer.existing' },
    ],
    [
      'a stranger before any conversation',
      null,
      [],
      [],
      { kind: 'open', placeholderKey: 'social.friendsCenter.composer.new' },
    ],
    ['someone I blocked', direct, [blockedEntry], [], { kind: 'blocked' }],
    ['someone who blocked me', direct, [], [blockedEntry], { kind: 'blockedByUser' }],
    ['both ways: my own block speaks first', direct, [blockedEntry], [blockedEntry], { kind: 'blocked' }],
    [
      'a group, whoever is blocked',
      group,
      [blockedEntry],
      [blockedEntry],
      { kind: 'open', placeholderKey: 'social.conversationCenter.composer.group' },
    ],
  ] as const)('%s', (_name, summary, blockedUsers, blockedByUsers, expected) => {
    const state = composerState(
      { summary, partner: summary?.type === 'group' ? null : partner },
      { blockedUsers: [...blockedUsers], blockedByUsers: [...blockedByUsers] },
    );
    expect(state).toMatchObject(expected);
  });
});
