import { describe, expect, it } from 'vitest';
import { createFriendsStore } from './friendsStore';

const person = (userId: string) => ({ userId, username: userId, displayName: userId.toUpperCase(), avatarUrl: null });

describe('friends store', () => {
  it('applies an overview, follows presence and profile changes everywhere the person appears, and drops a removed friend', () => {
    const store = createFriendsStore();
    store.getState().applyOverview({
      friends: [{ ...person('a'), status: 'online' }],
      incomingRequests: [{ friendshipId: 'f1', createdAt: 't', user: { ...person('b'), status: 'idle' } }],
      outgoingRequests: [],
      blockedUsers: [{ ...person('c'), blockedAt: 't' }],
      blockedByUsers: [],
    });
    expect(store.getState().overviewLoaded).toBe(true);
    store.getState().setSearchResults([{ ...person('b'), status: 'idle', relationshipState: 'incoming', friendshipId: 'f1' }]);

    store.getState().updateFriendStatus('a', 'dnd');
    store.getState().updateUserProfile('b', { displayName: 'Bee', avatarUrl: 'https://img/b.png' });
    store.getState().updateUserProfile('c', { displayName: 'Sea' });
    const state = store.getState();
    expect(state.friends[0].status).toBe('dnd');
    expect(state.incomingRequests[0].user.displayName).toBe('Bee');
    expect(state.searchResults[0]).toMatchObject({ displayName: 'Bee', avatarUrl: 'https://img/b.png', username: 'b' });
    // An absent avatar keeps the old one.
    expect(state.blockedUsers[0]).toMatchObject({ displayName: 'Sea', avatarUrl: null });

    store.getState().removeFriend('a');
    expect(store.getState().friends).toEqual([]);
    store.getState().reset();
    expect(store.getState().overviewLoaded).toBe(false);
  });
});
