import { beforeEach, describe, expect, it } from 'vitest';
import { channelMessage } from '../testing/messageFactory';
import { createChannelMessageStore, type ChannelMessageStore, type JumpTarget } from './channelMessageStore';
import type { StoreApi } from 'zustand';

let store: StoreApi<ChannelMessageStore>;
const ids = (channelId = 'c1') => (store.getState().messages[channelId] ?? []).map((m) => m.id);

beforeEach(() => {
  store = createChannelMessageStore();
});

describe('channel message store: pages and live messages', () => {
  it('prepends only the unknown ids of an overlapping page, in front', () => {
    const s = store.getState();
    s.setMessages('c1', [channelMessage('3'), channelMessage('4')], true, '3');
    s.prependMessages('c1', [channelMessage('1'), channelMessage('2'), channelMessage('3')], false, '1');
    expect(ids()).toEqual(['1', '2', '3', '4']);
    expect(store.getState().hasMore.c1).toBe(false);
    expect(store.getState().oldestId.c1).toBe('1');
  });

  it('places a late arrival by creation time, behind live messages that came first', () => {
    const at = (second: number) => `2026-01-01T10:00:${String(second).padStart(2, '0')}.000Z`;
    const s = store.getState();
    s.setMessages('c1', [channelMessage('1', { createdAt: at(1) })], false, '1');
    s.appendMessage(channelMessage('4', { createdAt: at(4) }));
    s.appendMessage(channelMessage('2', { createdAt: at(2) }));
    s.appendMessage(channelMessage('3', { createdAt: at(3) }));
    s.appendMessage(channelMessage('5', { createdAt: at(4) }));
    expect(ids()).toEqual(['1', '2', '3', '4', '5']);
  });

  it('starts a one-message list for a channel never opened; the first load replaces it', () => {
    store.getState().appendMessage(channelMessage('9', { channelId: 'c2' }));
    expect(ids('c2')).toEqual(['9']);
    store.getState().setMessages('c2', [channelMessage('7', { channelId: 'c2' })], false, '7');
    expect(ids('c2')).toEqual(['7']);
  });

  it('replaces, removes and re-reacts by id', () => {
    const s = store.getState();
    s.setMessages('c1', [channelMessage('1'), channelMessage('2')], false, '1');
    s.updateMessage(channelMessage('2', { content: 'edited', editedAt: '2026-01-01T11:00:00Z' }));
    expect(store.getState().messages.c1[1].content).toBe('edited');
    const reactions = [
      {
        key: '👍',
        kind: 'unicode' as const,
        unicodeEmoji: '👍',
        customEmoji: null,
        count: 1,
        reactedByCurrentUser: true,
      },
    ];
    s.setMessageReactions('c1', '1', reactions);
    expect(store.getState().messages.c1[0].reactions).toEqual(reactions);
    s.deleteMessage('c1', '1');
    expect(ids()).toEqual(['2']);
  });

  it('merges a profile change into messages, reply previews and reply targets', () => {
    const s = store.getState();
    const quoted = { authorId: 'u2', authorDisplayName: 'Old', authorAvatarUrl: null, content: 'x', isDeleted: false };
    s.setMessages(
      'c1',
      [channelMessage('1', { authorId: 'u2', authorDisplayName: 'Old' }), channelMessage('2', { replyTo: quoted })],
      false,
      '1',
    );
    s.setReplyTarget('c1', channelMessage('1', { authorId: 'u2', authorDisplayName: 'Old' }));
    s.updateAuthorProfile('u2', { displayName: 'New', avatarUrl: 'a.png' });
    const state = store.getState();
    expect(state.messages.c1[0]).toMatchObject({
      authorDisplayName: 'New',
      authorAvatarUrl: 'a.png',
      authorUsername: 'ayse',
    });
    expect(state.messages.c1[1].replyTo).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: 'a.png' });
    expect(state.messages.c1[1].authorDisplayName).toBe('Ayşe');
    expect(state.replyTargets.c1?.authorDisplayName).toBe('New');
    s.updateAuthorProfile('u2', { displayName: 'New', avatarUrl: 'a.png', username: 'newname' });
    expect(store.getState().messages.c1[0].authorUsername).toBe('newname');
  });
});

describe('channel message store: operations that change nothing do not wake subscribers', () => {
  const target: JumpTarget = { serverId: 's1', channelId: 'c1', messageId: 'm1', source: 'notification' };
  const cases: Array<[string, (s: ChannelMessageStore) => void]> = [
    ['append of a loaded id', (s) => s.appendMessage(channelMessage('1'))],
    ['update of an unknown id', (s) => s.updateMessage(channelMessage('404'))],
    ['delete of an unknown id', (s) => s.deleteMessage('c1', '404')],
    ['delete in an unloaded channel', (s) => s.deleteMessage('c9', '1')],
    ['reactions of an unknown id', (s) => s.setMessageReactions('c1', '404', [])],
    ['profile of a user with no messages', (s) => s.updateAuthorProfile('nobody', { displayName: 'x' })],
    ['loading set to its value', (s) => s.setLoading('c1', false)],
    ['clearing a reply target that is not set', (s) => s.clearReplyTarget('c1')],
    ['the same jump target again while loading', (s) => s.queueJumpTarget({ ...target })],
    ['highlight set to its value', (s) => s.setHighlightedMessageId(null)],
    ['jump loading set to its value', (s) => s.setJumpLoading(true)],
  ];

  it.each(cases)('%s', (_name, operation) => {
    store.getState().setMessages('c1', [channelMessage('1')], false, '1');
    store.getState().queueJumpTarget(target);
    const before = store.getState();
    let woken = 0;
    const unsubscribe = store.subscribe(() => woken++);
    operation(store.getState());
    unsubscribe();
    expect(woken).toBe(0);
    expect(store.getState()).toBe(before);
  });

  it('a different jump target replaces the pending one', () => {
    store.getState().queueJumpTarget(target);
    store.getState().queueJumpTarget({ ...target, source: 'reply' });
    expect(store.getState().pendingJumpTarget?.source).toBe('reply');
  });

  it('reset empties everything', () => {
    store.getState().setMessages('c1', [channelMessage('1')], true, '1');
    store.getState().queueJumpTarget(target);
    store.getState().reset();
    expect(store.getState()).toMatchObject({ messages: {}, pendingJumpTarget: null, jumpLoading: false });
  });
});
