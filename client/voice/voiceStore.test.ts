import { beforeEach, describe, expect, it } from 'vitest';
import type { ScreenShare } from './screenShareRecords';
import { voiceParticipantFromRecord, type VoiceParticipant } from '../account/records/voiceParticipant';
import { useVoiceStore } from './voiceStore';

const person = (userId: string, displayName = userId.toUpperCase()): VoiceParticipant =>
  voiceParticipantFromRecord({ userId, displayName });

const share = (userId: string): ScreenShare => ({
  userId,
  displayName: userId,
  label: 'Screen',
  surfaceLabel: 'screen',
  isLocal: false,
  videoTrack: null,
  audioTrack: null,
});

const ids = (list: readonly VoiceParticipant[] | undefined) => (list ?? []).map((entry) => entry.userId);
const store = () => useVoiceStore.getState();

beforeEach(() => store().resetAll());

describe('participant records', () => {
  it('start with every local flag off and a null avatar', () => {
    expect(voiceParticipantFromRecord({ userId: 'u1' })).toEqual({
      userId: 'u1',
      displayName: 'u1',
      avatarUrl: null,
      isMuted: false,
      isSpeaking: false,
      isScreenSharing: false,
      screenShareLabel: null,
    });
  });
});

describe('live session list', () => {
  it('moves a re-added person to the end of the live list and of the active room', () => {
    store().setActiveChannel('v1');
    store().setParticipants([person('a'), person('b')]);
    store().addParticipant(person('a', 'Again'));
    expect(ids(store().participants)).toEqual(['b', 'a']);
    expect(ids(store().channelParticipants.v1)).toEqual(['b', 'a']);
    expect(store().participants[1].displayName).toBe('Again');
  });

  it('changes only the live list while no scope is active', () => {
    store().upsertChannelParticipant('v1', person('x'));
    store().setParticipants([person('a')]);
    expect(ids(store().participants)).toEqual(['a']);
    expect(ids(store().channelParticipants.v1)).toEqual(['x']);
    expect(store().conversationParticipants).toEqual({});
  });

  it('keeps the conversation room in step in conversation scope', () => {
    store().setActiveConversation('c1');
    store().addParticipant(person('a'));
    store().removeParticipant('a');
    expect(store().activeScope).toBe('conversation');
    expect(store().activeChannelId).toBeNull();
    expect(ids(store().conversationParticipants.c1)).toEqual([]);
  });

  it('drops the share of a removed person and stops watching it', () => {
    store().setActiveChannel('v1');
    store().setParticipants([person('a'), person('b')]);
    store().setScreenShares([share('a'), share('b')]);
    store().setActiveScreenShare('a');
    store().removeParticipant('a');
    expect(store().activeScreenShareUserId).toBeNull();
    expect(store().screenShares.map((entry) => entry.userId)).toEqual(['b']);
    expect(ids(store().channelParticipants.v1)).toEqual(['b']);
  });

  it('copies the live list into a missing active room list before updating a person', () => {
    store().setParticipants([person('a'), person('b')]);
    store().setActiveChannel('v1');
    store().updateParticipant('b', { isSpeaking: true });
    expect(store().channelParticipants.v1.map((entry) => entry.isSpeaking)).toEqual([false, true]);
    expect(store().participants[1].isSpeaking).toBe(true);
  });

  it('clears the channel when a conversation becomes active and vice versa', () => {
    store().setActiveChannel('v1');
    store().setActiveConversation('c1');
    expect([store().activeScope, store().activeChannelId, store().activeConversationId]).toEqual([
      'conversation',
      null,
      'c1',
    ]);
    store().setActiveChannel(null);
    expect([store().activeScope, store().activeChannelId, store().activeConversationId]).toEqual([null, null, null]);
  });
});

describe('room lists', () => {
  it('fills every listed channel from a snapshot and leaves the others alone', () => {
    store().upsertChannelParticipant('other', person('z'));
    store().upsertChannelParticipant('b', person('stale'));
    store().setChannelParticipantsSnapshot(['a', 'b'], { a: [person('x')] });
    expect(ids(store().channelParticipants.a)).toEqual(['x']);
    expect(store().channelParticipants.b).toEqual([]);
    expect(ids(store().channelParticipants.other)).toEqual(['z']);
  });

  it('ignores the removal of someone not in the room', () => {
    store().upsertConversationParticipant('c1', person('a'));
    const before = store().conversationParticipants;
    store().removeConversationParticipant('c1', 'nobody');
    store().removeConversationParticipant('missing', 'a');
    expect(store().conversationParticipants).toBe(before);
  });

  it('spreads a profile change over every list and share', () => {
    store().setActiveChannel('v1');
    store().addParticipant(person('a'));
    store().upsertConversationParticipant('c1', person('a'));
    store().setScreenShares([share('a')]);
    store().updateUserProfile('a', { displayName: 'New', avatarUrl: 'https://img/a.png' });
    const state = store();
    for (const entry of [
      state.participants[0],
      state.channelParticipants.v1[0],
      state.conversationParticipants.c1[0],
    ]) {
      expect(entry).toMatchObject({ displayName: 'New', avatarUrl: 'https://img/a.png' });
    }
    expect(state.screenShares[0].displayName).toBe('New');
  });
});

describe('resets', () => {
  it('keeps room lists when a session ends and clears them at sign-out', () => {
    store().setActiveChannel('v1');
    store().addParticipant(person('a'));
    store().upsertConversationParticipant('c1', person('b'));
    store().setMuted(true);
    store().setScreenSharePreferences({ resolution: '720p', frameRate: 60, includeAudio: true });
    store().resetConnection();
    expect(store()).toMatchObject({ activeScope: null, participants: [], isMuted: false });
    expect(store().screenSharePreferences).toEqual({ resolution: '1080p', frameRate: 30, includeAudio: false });
    expect(ids(store().channelParticipants.v1)).toEqual(['a']);
    expect(ids(store().conversationParticipants.c1)).toEqual(['b']);
    store().resetAll();
    expect(store().channelParticipants).toEqual({});
    expect(store().conversationParticipants).toEqual({});
  });
});
