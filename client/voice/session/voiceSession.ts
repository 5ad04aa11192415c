// The user's one voice session: joining and leaving rooms, the microphone with its serialised
// enable changes, deafen and server mute, remote playback with per-person gain, the speaking
// monitor and the resume record. Every operation handles its own failures and tells the user
// through a toast; callers never see an error.
import {
  ConnectionState,
  ParticipantEvent,
  RoomEvent,
  Track,
  TrackEvent,
  type AudioCaptureOptions,
  type LocalAudioTrack,
  type Participant,
  type RemoteParticipant,
  type Room,
  type RoomOptions,
  type TrackPublication,
} from 'livekit-client';
import type { StoreApi } from 'zustand';
import type { VoiceJoinGrant, VoiceParticipantRecord } from '../../account/records';
import type { VoiceActivationMode } from '../../foundation/settings/settingsStore';
import { voiceParticipantFromRecord, type VoiceParticipant } from '../../account/records/voiceParticipant';
import type { VoiceScope, VoiceStore } from '../voiceStore';
import { mapConnectionQuality } from './connectionQuality';
import { effectiveGain, playableGain, type GainSettings } from './effectiveGain';
import { createMicrophonePipeline, type NoiseSuppressor } from './microphonePipeline';
import { desiredMicrophoneEnabled } from './microphoneState';
import { RemotePlayback } from './remotePlayback';
import { removeVoiceResumeRecord, writeVoiceResumeRecord } from './resumeRecord';
import { isScreenShareSupported } from '../displayCapture';
import { createScreenShareControl } from './screenShareControl';
import { createSerialPass } from './serialPass';
import { startSpeakingMonitor } from './speakingMonitor';
import { withTimeout } from './withTimeout';

export interface VoiceSettingsSnapshot extends GainSettings {
  micDeviceId: string | null;
  outputDeviceId: string | null;
  voiceActivationMode: VoiceActivationMode;
  noiseSuppressionEnabled: boolean;
}

export interface VoiceScopeApi {
  join(id: string): Promise<VoiceJoinGrant>;
  leave(id: string): Promise<void>;
}

export interface VoiceSessionDeps {
  store: StoreApi<VoiceStore>;
  settings(): VoiceSettingsSnapshot;
  serverOfChannel(channelId: string): string | null;
  /** The user's own member record in that server is server-muted. */
  isServerMuted(serverId: string): boolean;
  currentUser(): { id: string; avatarUrl: string | null } | null;
  api: Record<VoiceScope, VoiceScopeApi> & {
    conversationParticipants(conversationId: string): Promise<VoiceParticipantRecord[]>;
    pingConversation(conversationId: string): Promise<void>;
  };
  createRoom(options: RoomOptions): Room;
  captureMicrophone(options: AudioCaptureOptions): Promise<LocalAudioTrack>;
  notices: { info(text: string): void; error(text: string): void; success?(text: string): void };
  translate(key: string, values?: Record<string, string>): string;
  warn(message: string, error: unknown): void;
  /** A media server that never answers must not leave the user at "Connecting..." forever. */
  connectTimeoutMs: number;
  webAudioMix: boolean;
  /** Display capture exists here; the browser's own check when not given. */
  isScreenShareSupported?(): boolean;
  /** Denoises the published microphone (the audio graph of the noise suppressor). */
  noiseSuppressor: NoiseSuppressor;
  createStream(tracks: MediaStreamTrack[]): MediaStream;
}

const DISCONNECT_WAIT_MS = 3000;

const FAILURE_KEY: Record<VoiceScope, string> = {
  channel: 'voice.service.channelJoinFailed',
  conversation: 'voice.service.conversationJoinFailed',
};

const isMicrophoneAudio = (publication: TrackPublication) =>
  publication.kind === Track.Kind.Audio && publication.source === Track.Source.Microphone;

const isScreenSource = (publication: TrackPublication) =>
  publication.source === Track.Source.ScreenShare || publication.source === Track.Source.ScreenShareAudio;

/** Publishing covers the screen when it covers every source or names the screen. */
function mayPublishScreen(permissions: Participant['permissions']): boolean {
  if (permissions?.canPublish === false) return false;
  const sources = permissions?.canPublishSources ?? [];
  return sources.length === 0 || sources.map((source) => Track.sourceFromProto(source)).includes(Track.Source.ScreenShare);
}

export function createVoiceSession(deps: VoiceSessionDeps) {
  const store = () => deps.store.getState();

  let currentRoom: Room | null = null;
  let currentAppliedMicrophoneEnabled: boolean | null = null;
  let manualMutePreference = false;
  let pushToTalkPressed = false;
  let disposeSpeakingMonitor: (() => void) | null = null;
  // The room whose join is still running: its own failure path cleans up, not its end event.
  let joiningRoom: Room | null = null;
  // What the join answer allowed; the media server's rights may narrow it during the session.
  let grantedScreenShare = false;
  // Joins run one after another: a second join waits, then leaves the first room itself.
  let joinQueue: Promise<void> = Promise.resolve();
  const screenShare = createScreenShareControl({
    store: deps.store,
    room: () => currentRoom,
    notices: deps.notices,
    translate: deps.translate,
    warn: deps.warn,
    isSupported: deps.isScreenShareSupported ?? isScreenShareSupported,
  });

  const activeServerId = () => {
    const { activeScope, activeChannelId } = store();
    return activeScope === 'channel' && activeChannelId !== null ? deps.serverOfChannel(activeChannelId) : null;
  };
  const serverMuted = () => {
    const serverId = activeServerId();
    return serverId !== null && deps.isServerMuted(serverId);
  };

  // ---- remote playback and gains

  const applyRemoteGain = (participant: RemoteParticipant) => {
    const gain = playableGain(effectiveGain(activeServerId(), participant.identity, deps.settings()), deps.webAudioMix);
    participant.setVolume(gain, Track.Source.Microphone);
    participant.setVolume(gain, Track.Source.ScreenShareAudio);
  };
  const playback = new RemotePlayback(applyRemoteGain);

  const attachAudio = (participant: RemoteParticipant) => {
    if (store().isDeafened) return;
    playback.attach(participant, 'microphone');
    playback.attach(participant, 'screenShareAudio');
  };

  const reapplyRemoteGains = () => {
    playback.replayAll();
    currentRoom?.remoteParticipants.forEach(applyRemoteGain);
  };

  // ---- participants

  const participantFrom = (participant: Participant): VoiceParticipant => {
    const state = store();
    const known =
      state.participants.find((p) => p.userId === participant.identity) ??
      (state.activeChannelId ? state.channelParticipants[state.activeChannelId] : undefined)?.find(
        (p) => p.userId === participant.identity,
      ) ??
      (state.activeConversationId ? state.conversationParticipants[state.activeConversationId] : undefined)?.find(
        (p) => p.userId === participant.identity,
      );
    const user = deps.currentUser();
    return {
      userId: participant.identity,
      displayName: participant.name || participant.identity,
      avatarUrl: known?.avatarUrl ?? (user && user.id === participant.identity ? user.avatarUrl : null),
      isMuted: !participant.isMicrophoneEnabled,
      isSpeaking: participant.isSpeaking,
      isScreenSharing: false,
      screenShareLabel: null,
    };
  };

  const updateFlags = (participant: Participant) =>
    store().updateParticipant(participant.identity, {
      isMuted: !participant.isMicrophoneEnabled,
      isSpeaking: participant.isSpeaking,
    });

  const setLocalRecordMuted = (room: Room | null) => {
    const identity = room?.localParticipant.identity ?? deps.currentUser()?.id;
    if (identity) store().updateParticipant(identity, { isMuted: true, isSpeaking: false });
  };

  const watchParticipant = (participant: Participant) => {
    participant.on(ParticipantEvent.IsSpeakingChanged, () => updateFlags(participant));
    participant.on(ParticipantEvent.TrackMuted, (publication) => {
      if (isMicrophoneAudio(publication)) updateFlags(participant);
    });
    participant.on(ParticipantEvent.TrackUnmuted, (publication) => {
      if (isMicrophoneAudio(publication)) updateFlags(participant);
    });
  };

  const addRemote = (participant: RemoteParticipant) => {
    store().addParticipant(participantFrom(participant));
    watchParticipant(participant);
    updateFlags(participant);
    attachAudio(participant);
  };

  // ---- speaking monitor

  const stopSpeakingMonitor = () => {
    disposeSpeakingMonitor?.();
    disposeSpeakingMonitor = null;
  };

  const startMonitor = (room: Room, track: MediaStreamTrack) => {
    stopSpeakingMonitor();
    const identity = room.localParticipant.identity;
    const record = () => store().participants.find((p) => p.userId === identity);
    try {
      disposeSpeakingMonitor = startSpeakingMonitor(track, {
        isUserMuted: () => record()?.isMuted ?? true,
        isUserSpeaking: () => record()?.isSpeaking ?? false,
        setUserSpeaking: (isSpeaking) => store().updateParticipant(identity, { isSpeaking }),
      });
    } catch (error) {
      deps.warn('[voice] speaking monitor unavailable', error);
    }
  };

  // ---- microphone

  const desiredMicrophone = () =>
    desiredMicrophoneEnabled({
      isDeafened: store().isDeafened,
      manualMutePreference,
      serverMuted: serverMuted(),
      voiceActivationMode: deps.settings().voiceActivationMode,
      pushToTalkPressed,
    });

  const applyMicrophoneState = async (room: Room, enabled: boolean) => {
    if (!microphone.published()) {
      currentAppliedMicrophoneEnabled = false;
      store().setMuted(true);
      setLocalRecordMuted(room);
      return;
    }
    if (enabled === currentAppliedMicrophoneEnabled) return;
    try {
      await room.localParticipant.setMicrophoneEnabled(enabled);
    } catch (error) {
      deps.warn('[voice] microphone change failed', error);
      return;
    }
    currentAppliedMicrophoneEnabled = enabled;
    store().setMuted(!enabled);
    const identity = room.localParticipant.identity;
    const record = store().participants.find((p) => p.userId === identity);
    store().updateParticipant(identity, { isMuted: !enabled, isSpeaking: enabled ? (record?.isSpeaking ?? false) : false });
  };

  const microphone = createMicrophonePipeline({
    noiseSuppressionEnabled: () => deps.settings().noiseSuppressionEnabled,
    suppressor: deps.noiseSuppressor,
    currentRoom: () => currentRoom,
    canPublishMicrophone: () => store().canPublishMicrophone,
    shouldStayClosed: () => store().isMuted || !desiredMicrophone(),
    microphoneApplied: (enabled) => void (currentAppliedMicrophoneEnabled = enabled),
    createStream: deps.createStream,
  });

  const microphoneSync = createSerialPass(
    async () => {
      if (currentRoom) await applyMicrophoneState(currentRoom, desiredMicrophone());
    },
    () => currentRoom !== null,
  );

  const syncMicrophoneEnabled = (): Promise<void> => (currentRoom ? microphoneSync.request() : Promise.resolve());

  const teardownMicrophone = async (room: Room | null, unpublish: boolean) => {
    const { published, captured, processed } = microphone.takeTracks();
    microphoneSync.cancelPending();
    currentAppliedMicrophoneEnabled = null;
    if (room && published && unpublish) {
      try {
        await room.localParticipant.unpublishTrack(published, true);
      } catch {
        // The room may already be gone.
      }
    }
    const publishedMedia = published?.mediaStreamTrack;
    if (processed && processed !== publishedMedia && processed !== captured?.mediaStreamTrack && processed.readyState !== 'ended') {
      processed.stop();
    }
    for (const track of new Set([published, captured])) {
      if (track && track.mediaStreamTrack?.readyState !== 'ended') track.stop();
    }
  };

  const resetMicrophoneFlags = () => {
    manualMutePreference = false;
    pushToTalkPressed = false;
    microphoneSync.cancelPending();
    currentAppliedMicrophoneEnabled = null;
    store().setManualMutePreference(false);
    store().setPushToTalkPressed(false);
  };

  const publishMicrophone = async (room: Room) => {
    const track = await deps.captureMicrophone({
      autoGainControl: false,
      sampleRate: 48000,
      channelCount: 1,
      deviceId: deps.settings().micDeviceId ?? undefined,
      echoCancellation: true,
      noiseSuppression: false,
      voiceIsolation: false,
    });
    microphone.setCaptured(track);
    if (room !== currentRoom) throw new Error('the room ended while the microphone opened');
    await microphone.publishMicrophonePipeline(room);
    await microphone.refreshMicrophonePipeline();
    await syncMicrophoneEnabled();
    updateFlags(room.localParticipant);
    startMonitor(room, track.mediaStreamTrack);
    // With noise suppression the published track is the graph's output, which never ends, so the
    // media library does not notice a pulled device by itself: reopen the system default.
    track.on(TrackEvent.Ended, () => {
      if (room !== currentRoom || microphone.captured() !== track || !microphone.processed()) return;
      track.restartTrack({ deviceId: 'default' }).catch((error: unknown) => deps.warn('[voice] microphone restart failed', error));
    });
    // An unplugged device is replaced by the platform default; follow the new capture, and feed
    // it to the graph when one is running.
    track.on(TrackEvent.Restarted, () => {
      if (room !== currentRoom || microphone.captured() !== track) return;
      startMonitor(room, track.mediaStreamTrack);
      microphone.captureRestarted().catch((error: unknown) => deps.warn('[voice] microphone pipeline rebuild failed', error));
    });
  };

  /** Opens and publishes the microphone; on failure the session stays listen-only. */
  const startMicrophone = async (room: Room, failureToast: boolean) => {
    try {
      await publishMicrophone(room);
    } catch (error) {
      deps.warn('[voice] microphone publish skipped', error);
      await teardownMicrophone(room, true);
      if (room !== currentRoom) return;
      store().setMuted(true);
      setLocalRecordMuted(room);
      if (failureToast) deps.notices.info(deps.translate('voice.service.joinMicFailed'));
    }
  };

  // ---- room lifetime

  const endOfRoom = (room: Room) => {
    if (room !== currentRoom || room === joiningRoom) return;
    stopSpeakingMonitor();
    playback.removeAll(room.remoteParticipants.values());
    void teardownMicrophone(room, false);
    resetMicrophoneFlags();
    store().resetConnection();
    currentRoom = null;
  };

  /** The media server narrowed or widened the screen sources: follow it, ending a share it no longer allows. */
  const followScreenRights = (room: Room) => {
    const allowed = mayPublishScreen(room.localParticipant.permissions);
    const state = store();
    // Widening never grants more than the join answer did.
    const canShareScreen = allowed && (state.canShareScreen || grantedScreenShare);
    if (canShareScreen === state.canShareScreen) return;
    state.setSessionPublishCapabilities({ canPublishMicrophone: state.canPublishMicrophone, canShareScreen });
    if (!canShareScreen && room.localParticipant.getTrackPublication(Track.Source.ScreenShare)) {
      void screenShare.stop(true);
      deps.notices.info(deps.translate('voice.screenShare.notAllowed'));
    }
  };

  const onPermissionsChanged = (room: Room) => {
    if (room !== currentRoom) return;
    followScreenRights(room);
    const permissions = room.localParticipant.permissions;
    const canPublish = permissions?.canPublish !== false;
    const state = store();
    if (canPublish === state.canPublishMicrophone) return;
    state.setSessionPublishCapabilities({ canPublishMicrophone: canPublish, canShareScreen: store().canShareScreen && canPublish });
    if (!canPublish) {
      // The media server has already stopped forwarding; drop the capture and say why.
      void teardownMicrophone(room, true);
      store().setMuted(true);
      setLocalRecordMuted(room);
      deps.notices.info(deps.translate('voice.service.noSpeakPermission'));
      return;
    }
    store().setMuted(serverMuted());
    void startMicrophone(room, true);
  };

  const subscribeRoom = (room: Room) => {
    room
      .on(RoomEvent.ParticipantConnected, (participant) => {
        if (room !== currentRoom) return;
        addRemote(participant);
        screenShare.refresh(room);
      })
      .on(RoomEvent.ParticipantDisconnected, (participant) => {
        if (room !== currentRoom) return;
        playback.detach(participant, 'microphone');
        playback.detach(participant, 'screenShareAudio');
        store().removeParticipant(participant.identity);
        screenShare.refresh(room);
      })
      .on(RoomEvent.LocalTrackPublished, (publication) => {
        if (room === currentRoom && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.LocalTrackUnpublished, (publication) => {
        if (room === currentRoom && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.TrackPublished, (publication) => {
        if (room === currentRoom && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.TrackUnpublished, (publication) => {
        if (room === currentRoom && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.ActiveSpeakersChanged, (speakers) => {
        if (room !== currentRoom) return;
        const speaking = new Set(speakers.map((speaker) => speaker.identity));
        for (const person of store().participants) {
          const isSpeaking = speaking.has(person.userId);
          if (person.isSpeaking !== isSpeaking) store().updateParticipant(person.userId, { isSpeaking });
        }
      })
      .on(RoomEvent.TrackMuted, (publication, participant) => {
        if (room === currentRoom && isMicrophoneAudio(publication)) updateFlags(participant);
      })
      .on(RoomEvent.TrackUnmuted, (publication, participant) => {
        if (room === currentRoom && isMicrophoneAudio(publication)) updateFlags(participant);
      })
      .on(RoomEvent.TrackSubscribed, (track, publication, participant) => {
        if (room !== currentRoom) return;
        if (isScreenSource(publication)) screenShare.refresh(room);
        if (track.kind !== Track.Kind.Audio || store().isDeafened) return;
        if (publication.source === Track.Source.Microphone) playback.attach(participant, 'microphone');
        if (publication.source === Track.Source.ScreenShareAudio) playback.attach(participant, 'screenShareAudio');
      })
      .on(RoomEvent.TrackUnsubscribed, (track, publication, participant) => {
        if (room !== currentRoom) return;
        if (track.kind === Track.Kind.Audio) {
          if (publication.source === Track.Source.Microphone) playback.detach(participant, 'microphone');
          if (publication.source === Track.Source.ScreenShareAudio) playback.detach(participant, 'screenShareAudio');
        }
        if (isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.ConnectionQualityChanged, (quality, participant) => {
        if (room === currentRoom && participant.identity === room.localParticipant.identity) {
          store().setConnectionQuality(mapConnectionQuality(quality));
        }
      })
      .on(RoomEvent.ParticipantPermissionsChanged, (_previous, participant) => {
        if (participant.identity === room.localParticipant.identity) onPermissionsChanged(room);
      })
      .on(RoomEvent.Disconnected, () => endOfRoom(room));
  };

  // ---- join and leave

  /** Disconnects, waiting a bounded time; local state is reset whatever the room does. */
  const disconnectRoom = async (room: Room) => {
    try {
      await withTimeout(room.disconnect(), DISCONNECT_WAIT_MS, 'media room disconnect');
    } catch {
      // Ignored: the session is over either way.
    }
  };

  /** Switches playback to another output device while a room is up (null: the system default). */
  const setOutputDevice = async (deviceId: string | null): Promise<void> => {
    try {
      await currentRoom?.switchActiveDevice('audiooutput', deviceId ?? 'default');
    } catch (error) {
      deps.warn('[voice] output device switch failed', error);
    }
  };


  const leaveActiveVoiceSession = async (): Promise<void> => {
    const { activeScope, activeChannelId, activeConversationId } = store();
    stopSpeakingMonitor();
    const room = currentRoom;
    // Forget the room first: its own end event must not reset a session joined after this leave.
    if (room) await screenShare.stop(true);
    currentRoom = null;
    if (room) {
      playback.removeAll(room.remoteParticipants.values());
      await teardownMicrophone(room, true);
      await disconnectRoom(room);
    } else {
      playback.removeAll([]);
      await teardownMicrophone(null, true);
    }
    resetMicrophoneFlags();
    removeVoiceResumeRecord();
    const id = activeScope === 'channel' ? activeChannelId : activeScope === 'conversation' ? activeConversationId : null;
    if (activeScope && id) void deps.api[activeScope].leave(id).catch(() => undefined);
    store().resetConnection();
  };

  const runJoin = async (scope: VoiceScope, id: string): Promise<void> => {
    const state = store();
    const activeId = scope === 'channel' ? state.activeChannelId : state.activeConversationId;
    if (state.activeScope === scope && activeId === id) return;
    if (currentRoom) await leaveActiveVoiceSession();

    store().setConnecting(true);
    store().setConnectionQuality('unknown');
    let room: Room | null = null;
    try {
      const grant = await deps.api[scope].join(id);
      room = deps.createRoom({ dynacast: true, webAudioMix: deps.webAudioMix });
      currentRoom = room;
      joiningRoom = room;
      store().setRoom(room);
      store().setSessionPublishCapabilities({
        canPublishMicrophone: grant.canPublishMicrophone,
        canShareScreen: grant.canShareScreen,
      });
      grantedScreenShare = grant.canShareScreen;
      if (scope === 'channel') {
        store().setActiveChannel(id);
        store().setMuted(serverMuted());
      } else {
        store().setActiveConversation(id);
        store().setMuted(false);
      }
      if (!grant.canPublishMicrophone) store().setMuted(true);
      store().setParticipants((grant.participants ?? []).map(voiceParticipantFromRecord));
      subscribeRoom(room);
      await withTimeout(room.connect(grant.url, grant.token), deps.connectTimeoutMs, 'media room connect');
      if (room !== currentRoom) return;
      writeVoiceResumeRecord({ scope, roomId: id, serverId: scope === 'channel' ? deps.serverOfChannel(id) : null });

      const local = room.localParticipant;
      store().addParticipant(participantFrom(local));
      watchParticipant(local);
      updateFlags(local);
      store().setConnectionQuality(mapConnectionQuality(local.connectionQuality));
      screenShare.refresh(room);
      const outputDeviceId = deps.settings().outputDeviceId;
      if (outputDeviceId !== null) void setOutputDevice(outputDeviceId);

      if (grant.canPublishMicrophone) {
        await startMicrophone(room, true);
      } else {
        store().setMuted(true);
        setLocalRecordMuted(room);
        deps.notices.info(deps.translate('voice.service.joinNoSpeak'));
      }
      if (room !== currentRoom) return;
      room.remoteParticipants.forEach(addRemote);
      screenShare.refresh(room);
      joiningRoom = null;
      // The room may have ended while the join was still busy with the microphone.
      if (room.state === ConnectionState.Disconnected) endOfRoom(room);
    } catch (error) {
      joiningRoom = null;
      deps.warn('[voice] join failed', error);
      stopSpeakingMonitor();
      const failedRoom = room;
      if (failedRoom === currentRoom || failedRoom === null) {
        currentRoom = null;
        if (failedRoom) playback.removeAll(failedRoom.remoteParticipants.values());
        void teardownMicrophone(failedRoom, true);
        // A room stuck in its connect may never finish disconnecting: do not wait for it.
        if (failedRoom) void disconnectRoom(failedRoom);
        resetMicrophoneFlags();
        void deps.api[scope].leave(id).catch(() => undefined);
        removeVoiceResumeRecord();
        deps.notices.error(deps.translate(FAILURE_KEY[scope]));
        store().resetConnection();
      }
    } finally {
      if (joiningRoom === room) joiningRoom = null;
      store().setConnecting(false);
    }
  };

  const join = (scope: VoiceScope, id: string): Promise<void> => {
    const next = joinQueue.then(() => runJoin(scope, id));
    joinQueue = next.catch(() => undefined);
    return next;
  };

  // ---- user controls

  const toggleMicrophoneMute = async (): Promise<void> => {
    if (!currentRoom) return;
    if (serverMuted()) {
      deps.notices.info(deps.translate('voice.service.serverMutedBlocked'));
      return;
    }
    if (!store().canPublishMicrophone) {
      deps.notices.info(deps.translate('voice.service.noSpeakPermission'));
      return;
    }
    manualMutePreference = !manualMutePreference;
    store().setManualMutePreference(manualMutePreference);
    await syncMicrophoneEnabled();
  };

  const applyPushToTalkPressed = async (pressed: boolean): Promise<void> => {
    pushToTalkPressed = pressed;
    store().setPushToTalkPressed(pressed);
    if (currentRoom) await syncMicrophoneEnabled();
  };

  const voiceActivationModeChanged = async (mode: VoiceActivationMode): Promise<void> => {
    if (!currentRoom) return;
    if (mode !== 'push-to-talk') {
      pushToTalkPressed = false;
      store().setPushToTalkPressed(false);
    }
    await syncMicrophoneEnabled();
  };

  const noiseSuppressionChanged = async (): Promise<void> => {
    try {
      await microphone.noiseSuppressionChanged();
    } catch (error) {
      // The previous track stays published; the call goes on as it was.
      deps.warn('[voice] microphone pipeline change failed', error);
    }
  };

  const toggleDeafen = async (): Promise<void> => {
    const room = currentRoom;
    if (!room) return;
    const deafened = !store().isDeafened;
    store().setDeafened(deafened);
    if (deafened) store().updateParticipant(room.localParticipant.identity, { isSpeaking: false });
    await syncMicrophoneEnabled();
    room.remoteParticipants.forEach((participant) => {
      if (deafened) {
        playback.detach(participant, 'microphone');
        playback.detach(participant, 'screenShareAudio');
      } else {
        attachAudio(participant);
      }
    });
  };

  const syncServerVoiceMuteState = async (serverId: string, isMuted: boolean): Promise<void> => {
    if (!currentRoom || activeServerId() !== serverId) return;
    if (isMuted) {
      store().setMuted(true);
      deps.notices.info(deps.translate('voice.service.serverMutedStillListening'));
    }
    await syncMicrophoneEnabled();
  };

  const refreshConversationVoiceParticipants = async (conversationId: string): Promise<void> => {
    let records: VoiceParticipantRecord[] = [];
    try {
      const answer = await deps.api.conversationParticipants(conversationId);
      records = Array.isArray(answer) ? answer : [];
    } catch {
      records = [];
    }
    store().setConversationParticipantsSnapshot([conversationId], {
      [conversationId]: records.filter((record) => typeof record?.userId === 'string').map(voiceParticipantFromRecord),
    });
  };

  return {
    joinVoiceChannel: (channelId: string) => join('channel', channelId),
    joinConversationVoice: (conversationId: string) => join('conversation', conversationId),
    leaveActiveVoiceSession,
    leaveVoiceChannel: leaveActiveVoiceSession,
    leaveConversationVoice: leaveActiveVoiceSession,
    toggleMicrophoneMute,
    toggleDeafen,
    applyPushToTalkPressed,
    voiceActivationModeChanged,
    noiseSuppressionChanged,
    syncServerVoiceMuteState,
    refreshConversationVoiceParticipants,
    pingConversationVoice: (conversationId: string) => deps.api.pingConversation(conversationId),
    reapplyRemoteGains,
    setOutputDevice,
    startScreenShare: screenShare.start,
    stopScreenShare: screenShare.stop,
    restartScreenShare: screenShare.restart,
    refreshScreenShares: screenShare.refresh,
    isScreenShareSupported: screenShare.isSupported,
    /** For tests: what the microphone sync last applied (null: unknown). */
    appliedMicrophoneEnabled: () => currentAppliedMicrophoneEnabled,
    remoteAudioCount: () => playback.count('microphone'),
    /** For tests: the denoised track when that is what is published. */
    processedAudioTrack: () => microphone.processed(),
  };
}

export type VoiceSession = ReturnType<typeof createVoiceSession>;
