import { describe, expect, it, vi } from 'vitest';
import { EMPTY_FRIENDS_OVERVIEW, type FriendsOverview, type ProfileSummary } from '../../account/records';
import { setLocalePreference } from '../../foundation/i18n';
import { createProfileDialogStore } from './profileDialogStore';
import { profileActions, relationshipWith, type Relationship } from './profileRelationship';

const person = { userId: 'p', username: 'p', displayName: 'P' };
const overviewWith = (patch: Partial<FriendsOverview>): FriendsOverview => ({ ...EMPTY_FRIENDS_OVERVIEW, ...patch });
const summary = (patch: Partial<ProfileSummary> = {}): ProfileSummary => ({
  ...person,
  status: 'online',
  isBot: false,
  isCurrentUser: false,
  isFriend: false,
  mutualServers: [],
  mutualFriends: [],
  ...patch,
});

describe('relationship and actions', () => {
  it.each<[string, FriendsOverview, Partial<ProfileSummary>, Relationship['kind'], string[]]>([
    ['a stranger', overviewWith({}), {}, 'none', ['addFriend', 'message', 'block']],
    [
      'a friend',
      overviewWith({ friends: [{ ...person, status: 'online' }] }),
      {},
      'friend',
      ['message', 'removeFriend', 'block'],
    ],
    [
      'someone who asked me',
      overviewWith({
        incomingRequests: [{ friendshipId: 'f1', createdAt: 't', user: { ...person, status: 'online' } }],
      }),
      {},
      'incoming',
      ['accept', 'message', 'block'],
    ],
    [
      'someone I asked',
      overviewWith({
        outgoingRequests: [{ friendshipId: 'f2', createdAt: 't', user: { ...person, status: 'online' } }],
      }),
      {},
      'outgoing',
      ['cancelRequest', 'message', 'block'],
    ],
    // A block outranks the friendship the summary still reports.
    [
      'someone I blocked',
      overviewWith({ blockedUsers: [{ ...person, blockedAt: 't' }] }),
      { isFriend: true },
      'blocked',
      ['unblock'],
    ],
    [
      'someone who blocked me',
      overviewWith({ blockedByUsers: [{ ...person, blockedAt: 't' }] }),
      {},
      'blockedBy',
      ['block'],
    ],
    ['myself', overviewWith({}), { isCurrentUser: true }, 'self', []],
    // The live overview decides: a friend removed since the summary loaded is a stranger again.
    ['a removed friend', overviewWith({}), { isFriend: true }, 'none', ['addFriend', 'message', 'block']],
  ])('%s', (_name, overview, patch, kind, actions) => {
    const relationship = relationshipWith('p', 'me', overview, summary(patch));
    expect(relationship.kind).toBe(kind);
    expect(profileActions(relationship, false)).toEqual(actions);
  });

  it('keeps the friendship id of a pending request and offers bots nothing but lifting a block', () => {
    const incoming = relationshipWith(
      'p',
      'me',
      overviewWith({
        incomingRequests: [{ friendshipId: 'f1', createdAt: 't', user: { ...person, status: 'online' } }],
      }),
      null,
    );
    expect(incoming).toEqual({ kind: 'incoming', friendshipId: 'f1' });
    expect(profileActions({ kind: 'none' }, true)).toEqual([]);
    expect(profileActions({ kind: 'blocked' }, true)).toEqual(['unblock']);
    expect(relationshipWith('me', 'me', overviewWith({}), null)).toEqual({ kind: 'self' });
  });
});

describe('profile dialog store', () => {
  it('closes with the fixed notice when the summary cannot be loaded', async () => {
    setLocalePreference('en');
    const notifyFailure = vi.fn();
    const store = createProfileDialogStore({
      getProfileSummary: async () => Promise.reject(new Error('404')),
      notifyFailure,
    });
    await store.getState().open('p', 's1');
    expect(store.getState().request).toBeNull();
    expect(notifyFailure).toHaveBeenCalledWith('User profile could not be loaded');
  });

  it('drops the answer for a profile that is no longer open', async () => {
    const answers: Record<string, (value: ProfileSummary) => void> = {};
    const store = createProfileDialogStore({
      getProfileSummary: (userId) => new Promise((resolve) => (answers[userId] = resolve)),
      notifyFailure: vi.fn(),
    });
    const first = store.getState().open('a');
    const second = store.getState().open('b', 's1');
    answers.b(summary({ userId: 'b' }));
    answers.a(summary({ userId: 'a' }));
    await Promise.all([first, second]);
    expect(store.getState().request).toEqual({ userId: 'b', serverId: 's1' });
    expect(store.getState().summary?.userId).toBe('b');
    // A late failure of a closed profile does not close the open one.
    const late = createProfileDialogStore({
      getProfileSummary: async () => Promise.reject(new Error('x')),
      notifyFailure: vi.fn(),
    });
    const pending = late.getState().open('a');
    late.getState().close();
    await pending;
    expect(late.getState().request).toBeNull();
  });
});
