// Hub roster, profile and server events against the real voice store behind its hub target.
import { beforeEach, describe, expect, it } from 'vitest';
import { voiceParticipantFromRecord } from '../account/records/voiceParticipant';
import { useRealtimeStore } from '../realtime/realtimeStore';
import { flush, ME, setup as hubSetup } from '../realtime/testing/hubEventHarness';
import { voiceRosterTarget } from './voiceRosterTarget';
import { useVoiceStore } from './voiceStore';

const setup = () => hubSetup(voiceRosterTarget());

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  useRealtimeStore.getState().reset();
});

describe('server events', () => {
  it('leaves the voice room, channel and server groups of a removed server', () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    h.emit('ServerRemoved', { serverId: 's1' });
    expect(h.targets.voiceSession.leaveVoice).toHaveBeenCalledTimes(1);
    expect(h.subscriptions.leaveChannel).toHaveBeenCalledWith('c1');
    expect(h.subscriptions.leaveServer).toHaveBeenCalledWith('s1');
    expect(h.servers.target.removeServer).toHaveBeenCalledWith('s1');
  });

  it('keeps my voice room and channel when another server is removed', () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    h.emit('ServerRemoved', { serverId: 's2' });
    expect(h.targets.voiceSession.leaveVoice).not.toHaveBeenCalled();
    expect(h.subscriptions.leaveChannel).not.toHaveBeenCalled();
    expect(h.subscriptions.leaveServer).toHaveBeenCalledWith('s2');
  });
});

describe('profiles and presence', () => {
  it('spreads my new profile to the session and every store', () => {
    const h = setup();
    useVoiceStore.getState().upsertChannelParticipant('v1', voiceParticipantFromRecord({ userId: ME, displayName: 'Old' }));
    h.emit('UserProfileUpdated', { userId: ME, displayName: 'New', avatarUrl: null, username: 'new' });
    const patch = { displayName: 'New', avatarUrl: null, username: 'new' };
    expect(h.targets.auth.updateUser).toHaveBeenCalledWith(patch);
    for (const target of [h.servers.target.updateMemberProfile, h.targets.messages.updateAuthorProfile, h.targets.friends.updateUserProfile, h.targets.conversations.updateUserProfile]) {
      expect(target).toHaveBeenCalledWith(ME, patch);
    }
    expect(useVoiceStore.getState().channelParticipants.v1[0].displayName).toBe('New');
  });
});

describe('voice rosters', () => {
  it('adds a joining user to the room and, when I am in it, to my live list', () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    h.emit('VoiceStateChanged', { action: 'joined', channelId: 'v1', userId: 'u2' });
    h.emit('VoiceStateChanged', { action: 'joined', channelId: 'v2', userId: 'u3', displayName: 'Can' });
    const state = useVoiceStore.getState();
    expect(state.channelParticipants.v1).toEqual([voiceParticipantFromRecord({ userId: 'u2', displayName: 'u2' })]);
    expect(state.participants.map((p) => p.userId)).toEqual(['u2']);
    expect(state.channelParticipants.v2[0].displayName).toBe('Can');
  });

  it("keeps the media room's microphone and share flags of someone my live list already holds", () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    useVoiceStore.getState().addParticipant({ ...voiceParticipantFromRecord({ userId: 'u2', displayName: 'Old' }), isMuted: true, isScreenSharing: true });
    h.emit('VoiceStateChanged', { action: 'joined', channelId: 'v1', userId: 'u2', displayName: 'Ece' });
    expect(useVoiceStore.getState().participants).toEqual([
      { ...voiceParticipantFromRecord({ userId: 'u2', displayName: 'Ece' }), isMuted: true, isScreenSharing: true },
    ]);
  });

  it('changes nothing when someone not listed leaves', () => {
    const h = setup();
    h.emit('VoiceStateChanged', { action: 'joined', channelId: 'v1', userId: 'u2' });
    const before = useVoiceStore.getState().channelParticipants;
    h.emit('VoiceStateChanged', { action: 'left', channelId: 'v1', userId: 'nobody' });
    expect(useVoiceStore.getState().channelParticipants).toBe(before);
  });

  it('follows a conversation call only for the conversation my session is in', () => {
    const h = setup();
    useVoiceStore.getState().setActiveConversation('d1');
    h.emit('ConversationVoiceStateChanged', { action: 'joined', conversationId: 'd1', userId: 'u2', avatarUrl: 'a.png' });
    h.emit('ConversationVoiceStateChanged', { action: 'joined', conversationId: 'd2', userId: 'u3' });
    h.emit('ConversationVoiceStateChanged', { action: 'left', conversationId: 'd1', userId: 'u2' });
    const state = useVoiceStore.getState();
    expect(state.participants).toEqual([]);
    expect(state.conversationParticipants.d1).toEqual([]);
    expect(state.conversationParticipants.d2.map((p) => p.userId)).toEqual(['u3']);
  });

  it('shows a call invitation from someone else, with defaults for blank names', () => {
    const h = setup();
    h.emit('ConversationVoicePingReceived', { conversationId: 'd1', actorUserId: ME });
    expect(h.targets.notices.info).not.toHaveBeenCalled();
    h.emit('ConversationVoicePingReceived', { conversationId: 'd1', actorUserId: 'u2', actorDisplayName: '  ', conversationName: ' Team ' });
    expect(h.targets.voiceSession.ringConversationCall).toHaveBeenCalledWith(
      'd1',
      'signalr.voicePingInvite {"actor":"common.unknown","label":"Team"}',
      expect.any(Array),
    );
    expect(h.reloads.conversationSummary).toHaveBeenCalledWith('d1');
    expect(h.targets.voiceSession.refreshConversationParticipants).toHaveBeenCalledWith('d1');
  });

  it('offers to join or decline a call invitation, unless the user is in that call already', () => {
    const h = setup();
    h.emit('ConversationVoicePingReceived', { conversationId: 'd1', actorUserId: 'u2', actorDisplayName: 'Ada' });
    const actions = h.targets.voiceSession.ringConversationCall.mock.calls[0][2] as { label: string; run(): void }[];
    expect(actions.map((action) => action.label)).toEqual(['social.actions.join', 'social.actions.decline']);
    actions[1].run();
    expect(h.targets.voiceSession.answerConversationCall).not.toHaveBeenCalled();
    actions[0].run();
    expect(h.targets.voiceSession.answerConversationCall).toHaveBeenCalledWith('d1');

    useVoiceStore.getState().setActiveConversation('d1');
    h.emit('ConversationVoicePingReceived', { conversationId: 'd1', actorUserId: 'u2', actorDisplayName: 'Ada' });
    expect(h.targets.notices.info).toHaveBeenLastCalledWith('signalr.voicePingInvite {"actor":"Ada","label":"signalr.voicePingDefaultLabel"}');
  });

  it('tells the user when a forced move fails', async () => {
    const h = setup();
    useVoiceStore.getState().setActiveChannel('v1');
    h.targets.voiceSession.joinVoiceChannel.mockRejectedValueOnce(new Error('full'));
    h.emit('VoiceChannelMoveRequested', { fromChannelId: 'v2', toChannelId: 'v3' });
    expect(h.targets.voiceSession.joinVoiceChannel).not.toHaveBeenCalled();
    h.emit('VoiceChannelMoveRequested', { fromChannelId: 'v1', toChannelId: 'v3' });
    await flush();
    expect(h.warn).toHaveBeenCalledWith('[signalr] forced voice move failed', expect.any(Error));
    expect(h.targets.notices.error).toHaveBeenCalledWith('signalr.voiceMoveFailed');
  });
});
