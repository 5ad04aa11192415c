// The user's one voice session, put together from its parts: joining and leaving rooms
// (roomLifetime), what the room reports (roomEvents), its end by itself (roomEnd), rejoining a
// lost line (lineRecovery), the microphone's desired state and its serial pass (microphoneSync),
// its capture and publication (microphonePublication), the publish rights the media server
// grants (publishRights), remote playback with per-person gain (remoteAudio), the speaking monitor
// (localSpeaking) and screen sharing. Every operation handles its own failures and tells the user
// through a toast; callers never see an error.
import { isScreenShareSupported } from '../displayCapture';
import { refreshConversationParticipants } from './conversationParticipants';
import { createLineRecovery } from './lineRecovery';
import { createLocalSpeaking } from './localSpeaking';
import { createMicrophonePublication } from './microphonePublication';
import { createMicrophoneSync } from './microphoneSync';
import { createParticipantRecords } from './participantRecords';
import { createPublishRights } from './publishRights';
import { createRemoteAudio } from './remoteAudio';
import { createRoomEnd } from './roomEnd';
import { createRoomEvents } from './roomEvents';
import { createRoomLifetime } from './roomLifetime';
import { createScreenShareControl } from './screenShareControl';
import { createSessionContext } from './sessionContext';
import type { VoiceSessionDeps } from './sessionDeps';

export type { VoiceScopeApi, VoiceSessionDeps, VoiceSettingsSnapshot } from './sessionDeps';

export function createVoiceSession(deps: VoiceSessionDeps) {
  const context = createSessionContext(deps);
  const { store, rooms } = context;

  const screenShare = createScreenShareControl({
    store: deps.store,
    room: () => rooms.current,
    notices: deps.notices,
    translate: deps.translate,
    warn: deps.warn,
    isSupported: deps.isScreenShareSupported ?? isScreenShareSupported,
  });
  const audio = createRemoteAudio(context);
  const participants = createParticipantRecords(context);
  const speaking = createLocalSpeaking(context);
  // The sync asks whether a microphone is published; the publication asks the sync whether it
  // should be open. Each reads the other only when called, long after both exist.
  const sync = createMicrophoneSync(context, { published: () => publication.published(), participants });
  const publication = createMicrophonePublication(context, { sync, participants, speaking });
  const rights = createPublishRights(context, { screenShare, publication, participants });
  const end = createRoomEnd(context, { audio, sync, publication, speaking, recovery: () => recovery });
  const events = createRoomEvents(context, { participants, audio, screenShare, rights, ended: end.endOfRoom });
  // The lifetime starts the recovery when a line is lost; the recovery rejoins through the lifetime.
  const recovery = createLineRecovery(context, {
    rejoin: (scope, id) => lifetime.rejoin(scope, id),
    join: (scope, id) => lifetime.join(scope, id),
    restoreManualMute: sync.restoreManualMute,
  });
  const lifetime = createRoomLifetime(context, {
    participants,
    audio,
    sync,
    publication,
    speaking,
    screenShare,
    rights,
    events,
    recovery: () => recovery,
    end,
  });

  const toggleDeafen = async (): Promise<void> => {
    const room = rooms.current;
    // While a lost line is being rejoined the choice is kept for the rejoin.
    if (!room && store().lineState === 'rejoining') store().setDeafened(!store().isDeafened);
    if (!room) return;
    const deafened = !store().isDeafened;
    store().setDeafened(deafened);
    if (deafened) store().updateParticipant(room.localParticipant.identity, { isSpeaking: false });
    await sync.sync();
    room.remoteParticipants.forEach((participant) => {
      if (deafened) audio.detach(participant);
      else audio.attach(participant);
    });
  };

  return {
    joinVoiceChannel: (channelId: string) => lifetime.join('channel', channelId),
    joinConversationVoice: (conversationId: string) => lifetime.join('conversation', conversationId),
    leaveActiveVoiceSession: lifetime.leave,
    leaveVoiceChannel: lifetime.leave,
    leaveConversationVoice: lifetime.leave,
    toggleMicrophoneMute: sync.toggleMicrophoneMute,
    toggleDeafen,
    applyPushToTalkPressed: sync.applyPushToTalkPressed,
    voiceActivationModeChanged: sync.voiceActivationModeChanged,
    noiseSuppressionChanged: publication.noiseSuppressionChanged,
    syncServerVoiceMuteState: sync.syncServerVoiceMuteState,
    refreshConversationVoiceParticipants: (conversationId: string) => refreshConversationParticipants(context, conversationId),
    pingConversationVoice: (conversationId: string) => deps.api.pingConversation(conversationId),
    reapplyRemoteGains: audio.reapplyGains,
    setOutputDevice: audio.setOutputDevice,
    startScreenShare: screenShare.start,
    stopScreenShare: screenShare.stop,
    restartScreenShare: screenShare.restart,
    refreshScreenShares: screenShare.refresh,
    isScreenShareSupported: screenShare.isSupported,
    /** For tests: what the microphone sync last applied (null: unknown). */
    appliedMicrophoneEnabled: sync.applied,
    remoteAudioCount: () => audio.playback.count('microphone'),
    /** For tests: the denoised track when that is what is published. */
    processedAudioTrack: publication.processed,
  };
}

export type VoiceSession = ReturnType<typeof createVoiceSession>;
