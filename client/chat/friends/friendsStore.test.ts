import { describe, expect, it } from 'vitest';
import type { FriendsOverview, RelationshipState } from '../../account/records';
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
    store
      .getState()
      .setSearchResults([{ ...person('b'), status: 'idle', relationshipState: 'incoming', friendshipId: 'f1' }]);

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

  describe('search results follow the overview', () => {
    const empty: FriendsOverview = {
      friends: [],
      incomingRequests: [],
      outgoingRequests: [],
      blockedUsers: [],
      blockedByUsers: [],
    };
    const request = (id: string, userId: string) => ({
      friendshipId: id,
      createdAt: 't',
      user: { ...person(userId), status: 'online' as const },
    });
    it.each<[string, RelationshipState, FriendsOverview, RelationshipState, string | null]>([
      [
        'an accepted request offers a message',
        'outgoing',
        { ...empty, friends: [{ ...person('b'), status: 'online' as const }] },
        'friends',
        'f1',
      ],
      ['a withdrawn or declined request offers a new one', 'outgoing', empty, 'none', null],
      [
        'a request that arrived offers accept',
        'none',
        { ...empty, incomingRequests: [request('f9', 'b')] },
        'incoming',
        'f9',
      ],
      [
        'a block shows as blocked',
        'friends',
        { ...empty, blockedUsers: [{ ...person('b'), blockedAt: 't' }] },
        'blocked',
        'f1',
      ],
    ])('%s', (_name, before, overview, state, friendshipId) => {
      const store = createFriendsStore();
      store
        .getState()
        .setSearchResults([{ ...person('b'), status: 'online', relationshipState: before, friendshipId: 'f1' }]);
      store.getState().applyOverview(overview);
      expect(store.getState().searchResults[0]).toMatchObject({ relationshipState: state, friendshipId });
    });

    it('keeps the list as it is when nothing changed', () => {
      const store = createFriendsStore();
      store
        .getState()
        .setSearchResults([{ ...person('b'), status: 'online', relationshipState: 'outgoing', friendshipId: 'f1' }]);
      const before = store.getState().searchResults;
      store.getState().applyOverview({ ...empty, outgoingRequests: [request('f1', 'b')] });
      expect(store.getState().searchResults).toBe(before);
    });
  });
});
