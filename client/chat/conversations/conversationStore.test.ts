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
    store.getState().setMessages('d1', [conversationMessage('1', { authorId: 'u2' }), conversationMessage('2', { replyTo: quoted })], false, '1');
    store.getState().setActiveConversation('d1');
    store.getState().updateUserProfile('u2', { displayName: 'New', avatarUrl: 'a.png', username: 'nu' });
    const [own, reply] = store.getState().messages.d1;
    expect(own).toMatchObject({ authorDisplayName: 'New', authorUsername: 'nu' });
    expect(reply.replyTo).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: 'a.png' });
    expect(store.getState().activeConversationId).toBe('d1');
    store.getState().reset();
    expect(store.getState()).toMatchObject({ messages: {}, activeConversationId: null });
  });
});
