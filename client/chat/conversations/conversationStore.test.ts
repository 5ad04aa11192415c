import { describe, expect, it } from 'vitest';
import { conversationMessage } from '../testing/messageFactory';
import { createConversationStore } from './conversationStore';

describe('conversation store (messages)', () => {
  it('stores a message once when the send answer and the hub copy both arrive', () => {
    const store = createConversationStore();
    store.getState().setMessages('d1', [conversationMessage('1')], false, '1');
    store.getState().appendMessage(conversationMessage('2'));
    const afterSend = store.getState();
    store.getState().appendMessage(conversationMessage('2'));
    expect(store.getState()).toBe(afterSend);
    expect(store.getState().messages.d1.map((m) => m.id)).toEqual(['1', '2']);
  });

  it('merges profile changes into messages and reply previews, and keeps the active conversation', () => {
    const store = createConversationStore();
    const quoted = { authorId: 'u2', authorDisplayName: 'Old', authorAvatarUrl: null, content: 'x', isDeleted: false };
    store
      .getState()
      .setMessages(
        'd1',
        [conversationMessage('1', { authorId: 'u2' }), conversationMessage('2', { replyTo: quoted })],
        false,
        '1',
      );
    store.getState().setActiveConversation('d1');
    store.getState().updateUserProfile('u2', { displayName: 'New', avatarUrl: 'a.png', username: 'nu' });
    const [own, reply] = store.getState().messages.d1;
    expect(own).toMatchObject({ authorDisplayName: 'New', authorUsername: 'nu' });
    expect(reply.replyTo).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: 'a.png' });
    expect(store.getState().activeConversationId).toBe('d1');
    store.getState().reset();
    expect(store.getState()).toMatchObject({ messages: {}, activeConversationId: null });
  });

  it('merges a profile change into the summaries that list the user, and leaves the others as they were', () => {
    const store = createConversationStore();
    const member = (userId: string, displayName: string) => ({
      userId,
      username: userId,
      displayName,
      avatarUrl: null,
      status: 'online' as const,
      isOwner: false,
    });
    const withUser = {
      id: 'd1',
      type: 'direct' as const,
      members: [member('me', 'Me'), member('u2', 'Old')],
      updatedAt: '2026-01-01T00:00:00.000Z',
      lastMessage: conversationMessage('9', { authorId: 'u2' }),
    };
    const without = {
      id: 'd2',
      type: 'direct' as const,
      members: [member('me', 'Me'), member('u3', 'Other')],
      updatedAt: '2026-01-01T00:00:00.000Z',
    };
    store.getState().upsertConversationSummary(withUser);
    store.getState().upsertConversationSummary(without);
    store.getState().updateUserProfile('u2', { displayName: 'New', avatarUrl: 'a.png' });
    const { summaries } = store.getState();
    expect(summaries.d1.members[1]).toMatchObject({ displayName: 'New', avatarUrl: 'a.png', username: 'u2' });
    expect(summaries.d1.lastMessage).toMatchObject({ authorDisplayName: 'New' });
    expect(summaries.d2).toBe(without);
  });
});
