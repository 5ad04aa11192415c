// Which media track the session publishes for its microphone: the denoised output of the noise
// suppressor's graph when the setting is on and the graph could be built, else the captured
// track. A change of the setting during a call replaces the published track in place (no new
// publication, no re-join); changes are serialised by one refresh pass.
import { Track, type LocalAudioTrack, type Room } from 'livekit-client';

export interface NoiseSuppressor {
  attachNoiseSuppression(stream: MediaStream): Promise<MediaStream>;
  teardownNoiseSuppression(): void;
}

export interface MicrophonePipelineDeps {
  noiseSuppressionEnabled(): boolean;
  suppressor: NoiseSuppressor;
  currentRoom(): Room | null;
  canPublishMicrophone(): boolean;
  /** The store says muted, or the desired microphone state is off: close the new track at once. */
  shouldStayClosed(): boolean;
  /** What the microphone is now known to be through the media library (a new publication is open). */
  microphoneApplied(enabled: boolean): void;
  createStream(tracks: MediaStreamTrack[]): MediaStream;
}

export const MICROPHONE_PUBLISH_OPTIONS = {
  dtx: true,
  name: 'microphone',
  source: Track.Source.Microphone,
  stopMicTrackOnMute: true,
} as const;

export function createMicrophonePipeline(deps: MicrophonePipelineDeps) {
  let captured: LocalAudioTrack | null = null;
  let published: LocalAudioTrack | null = null;
  let processed: MediaStreamTrack | null = null;
  let publishedPreference: boolean | null = null;
  let pendingRefresh = false;
  let refreshPromise: Promise<void> | null = null;

  const chooseTrackToPublish = async (
    capturedTrack: MediaStreamTrack,
  ): Promise<{ processed: MediaStreamTrack | null; publish: MediaStreamTrack }> => {
    if (!deps.noiseSuppressionEnabled()) return { processed: null, publish: capturedTrack };
    const stream = await deps.suppressor.attachNoiseSuppression(deps.createStream([capturedTrack]));
    const track = stream.getAudioTracks()[0];
    if (!track || track === capturedTrack) return { processed: null, publish: capturedTrack };
    return { processed: track, publish: track };
  };

  const stopUnlessKept = (track: MediaStreamTrack | null, kept: (MediaStreamTrack | null | undefined)[]) => {
    if (track && !kept.includes(track) && track.readyState !== 'ended') track.stop();
  };

  const publishMicrophonePipeline = async (room: Room): Promise<void> => {
    if (!captured || room !== deps.currentRoom()) {
      pendingRefresh = true;
      return;
    }
    const setting = deps.noiseSuppressionEnabled();
    const noted = { published, processed, publishedPreference, media: published?.mediaStreamTrack ?? null };
    const wasClosed = deps.shouldStayClosed();
    const capturedMedia = captured.mediaStreamTrack;
    let chosen: { processed: MediaStreamTrack | null; publish: MediaStreamTrack } | null = null;
    try {
      chosen = await chooseTrackToPublish(capturedMedia);
      if (room !== deps.currentRoom()) throw new Error('the room ended while the microphone pipeline changed');
      if (!published) {
        const publication = await room.localParticipant.publishTrack(chosen.publish, MICROPHONE_PUBLISH_OPTIONS);
        published = (publication.track as LocalAudioTrack | undefined) ?? null;
        deps.microphoneApplied(true);
      } else {
        // The media library keeps its mute flag across a replacement but not the new track's
        // enabled state: a muted microphone must not start sending with the new track.
        chosen.publish.enabled = !published.isMuted;
        await published.replaceTrack(chosen.publish, true);
      }
      // The graph reads the captured track: it must stay live when it is no longer the one the
      // mute switch acts on.
      if (chosen.publish !== capturedMedia) capturedMedia.enabled = true;
      if (deps.shouldStayClosed()) {
        await room.localParticipant.setMicrophoneEnabled(false);
        deps.microphoneApplied(false);
      }
      processed = chosen.processed;
      publishedPreference = setting;
      const publishedMedia = published?.mediaStreamTrack ?? chosen.publish;
      stopUnlessKept(noted.processed, [processed, capturedMedia, publishedMedia]);
      if (!processed) deps.suppressor.teardownNoiseSuppression();
    } catch (error) {
      published = noted.published;
      processed = noted.processed;
      publishedPreference = noted.publishedPreference;
      const publishedMedia = published?.mediaStreamTrack ?? null;
      if (chosen) stopUnlessKept(chosen.processed, [noted.processed, capturedMedia, publishedMedia]);
      if (published && noted.media && published.mediaStreamTrack !== noted.media) {
        try {
          await published.replaceTrack(noted.media, true);
          if (wasClosed) await room.localParticipant.setMicrophoneEnabled(false);
        } catch {
          // The repair is best effort; the original error is what the caller hears about.
        }
      }
      throw error;
    }
  };

  const refreshMicrophonePipeline = (): Promise<void> => {
    const room = deps.currentRoom();
    if (!room) return Promise.resolve();
    if (!deps.canPublishMicrophone()) {
      pendingRefresh = false;
      return Promise.resolve();
    }
    if (!captured || !published) {
      pendingRefresh = true;
      return Promise.resolve();
    }
    if (!pendingRefresh && publishedPreference === deps.noiseSuppressionEnabled()) return Promise.resolve();
    if (refreshPromise) {
      pendingRefresh = true;
      return refreshPromise;
    }
    refreshPromise = (async () => {
      try {
        do {
          // The microphone went away meanwhile (left, lost the right to speak): nothing to refresh.
          if (deps.currentRoom() !== room || !captured || !published) return;
          pendingRefresh = false;
          await publishMicrophonePipeline(room);
        } while (pendingRefresh || publishedPreference !== deps.noiseSuppressionEnabled());
      } finally {
        refreshPromise = null;
      }
    })();
    return refreshPromise;
  };

  /** The setting changed: rebuild the published track when a call is up. */
  const noiseSuppressionChanged = (): Promise<void> => {
    if (!deps.currentRoom()) return Promise.resolve();
    pendingRefresh = true;
    return refreshMicrophonePipeline();
  };

  /** The captured device was reopened under a running graph: rebuild the graph on the new capture. */
  const captureRestarted = (): Promise<void> => {
    if (!processed || !deps.currentRoom()) return Promise.resolve();
    pendingRefresh = true;
    return refreshMicrophonePipeline();
  };

  /** Forgets every track (the caller unpublishes and stops them) and tears the graph down. */
  const takeTracks = () => {
    const tracks = { captured, published, processed };
    captured = null;
    published = null;
    processed = null;
    publishedPreference = null;
    pendingRefresh = false;
    deps.suppressor.teardownNoiseSuppression();
    return tracks;
  };

  return {
    setCaptured: (track: LocalAudioTrack) => void (captured = track),
    captured: () => captured,
    published: () => published,
    processed: () => processed,
    publishMicrophonePipeline,
    refreshMicrophonePipeline,
    noiseSuppressionChanged,
    captureRestarted,
    takeTracks,
  };
}

export type MicrophonePipeline = ReturnType<typeof createMicrophonePipeline>;
