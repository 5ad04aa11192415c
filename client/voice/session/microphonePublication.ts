// Opening the user's microphone and publishing it into the room (through the noise suppressor's
// pipeline), following an unplugged device, and taking it down again. A microphone that cannot be
// opened leaves the session listen-only.
import { TrackEvent, type Room } from 'livekit-client';
import type { LocalSpeaking } from './localSpeaking';
import { createMicrophonePipeline } from './microphonePipeline';
import type { MicrophoneSync } from './microphoneSync';
import type { ParticipantRecords } from './participantRecords';
import type { SessionContext } from './sessionContext';

export interface MicrophonePublicationDeps {
  sync: MicrophoneSync;
  participants: ParticipantRecords;
  speaking: LocalSpeaking;
}

export function createMicrophonePublication(
  context: SessionContext,
  { sync, participants, speaking }: MicrophonePublicationDeps,
) {
  const { deps, store, rooms } = context;

  const microphone = createMicrophonePipeline({
    noiseSuppressionEnabled: () => deps.settings().noiseSuppressionEnabled,
    suppressor: deps.noiseSuppressor,
    currentRoom: () => rooms.current,
    canPublishMicrophone: () => store().canPublishMicrophone,
    shouldStayClosed: () => store().isMuted || !sync.desired(),
    microphoneApplied: sync.markApplied,
    createStream: deps.createStream,
  });

  const teardown = async (room: Room | null, unpublish: boolean) => {
    const { published, captured, processed } = microphone.takeTracks();
    sync.forget();
    if (room && published && unpublish) {
      try {
        await room.localParticipant.unpublishTrack(published, true);
      } catch {
        // The room may already be gone.
      }
    }
    const publishedMedia = published?.mediaStreamTrack;
    if (
      processed &&
      processed !== publishedMedia &&
      processed !== captured?.mediaStreamTrack &&
      processed.readyState !== 'ended'
    ) {
      processed.stop();
    }
    for (const track of new Set([published, captured])) {
      if (track && track.mediaStreamTrack?.readyState !== 'ended') track.stop();
    }
  };

  const publish = async (room: Room) => {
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
    if (room !== rooms.current) throw new Error('the room ended while the microphone opened');
    await microphone.publishMicrophonePipeline(room);
    await microphone.refreshMicrophonePipeline();
    await sync.sync();
    participants.updateFlags(room.localParticipant);
    speaking.start(room, track.mediaStreamTrack);
    // With noise suppression the published track is the graph's output, which never ends, so the
    // media library does not notice a pulled device by itself: reopen the system default.
    track.on(TrackEvent.Ended, () => {
      if (room !== rooms.current || microphone.captured() !== track || !microphone.processed()) return;
      track
        .restartTrack({ deviceId: 'default' })
        .catch((error: unknown) => deps.warn('[voice] microphone restart failed', error));
    });
    // An unplugged device is replaced by the platform default; follow the new capture, and feed
    // it to the graph when one is running.
    track.on(TrackEvent.Restarted, () => {
      if (room !== rooms.current || microphone.captured() !== track) return;
      speaking.start(room, track.mediaStreamTrack);
      microphone
        .captureRestarted()
        .catch((error: unknown) => deps.warn('[voice] microphone pipeline rebuild failed', error));
    });
  };

  return {
    published: () => microphone.published() !== null,
    /** Opens and publishes the microphone; on failure the session stays listen-only. */
    start: async (room: Room, failureToast: boolean) => {
      try {
        await publish(room);
      } catch (error) {
        deps.warn('[voice] microphone publish skipped', error);
        await teardown(room, true);
        if (room !== rooms.current) return;
        store().setMuted(true);
        participants.setLocalRecordMuted(room);
        if (failureToast) deps.notices.info(deps.translate('voice.service.joinMicFailed'));
      }
    },
    teardown,
    noiseSuppressionChanged: async (): Promise<void> => {
      try {
        await microphone.noiseSuppressionChanged();
      } catch (error) {
        // The previous track stays published; the call goes on as it was.
        deps.warn('[voice] microphone pipeline change failed', error);
      }
    },
    /** For tests: the denoised track when that is what is published. */
    processed: () => microphone.processed(),
  };
}

export type MicrophonePublication = ReturnType<typeof createMicrophonePublication>;
