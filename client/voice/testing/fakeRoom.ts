// A stand-in for the media room in tests: records microphone changes, lets a test hold them open,
// and raises room and participant events on request.
import { ConnectionQuality, ConnectionState, RoomEvent, Track, type LocalAudioTrack, type Room } from 'livekit-client';

type Listener = (...args: unknown[]) => void;

class Emitter {
  private listeners = new Map<string, Listener[]>();
  on(event: string, listener: Listener) {
    this.listeners.set(event, [...(this.listeners.get(event) ?? []), listener]);
    return this;
  }
  emit(event: string, ...args: unknown[]) {
    (this.listeners.get(event) ?? []).forEach((listener) => listener(...args));
  }
}

export class FakeParticipant extends Emitter {
  isSpeaking = false;
  isMicrophoneEnabled = true;
  connectionQuality = ConnectionQuality.Good;
  permissions: { canPublish: boolean } | undefined = { canPublish: true };
  audioTrackPublications = new Map<
    string,
    { source: Track.Source; kind: Track.Kind; track: FakeRemoteTrack | undefined }
  >();
  volumes: Record<string, number> = {};
  /** Screen publications by source (ScreenShare, ScreenShareAudio). */
  screenPublications = new Map<Track.Source, FakePublication>();
  constructor(
    public identity: string,
    public name = identity,
  ) {
    super();
  }
  setVolume(volume: number, source: Track.Source) {
    this.volumes[source] = volume;
  }
  getTrackPublication(source: Track.Source) {
    return this.screenPublications.get(source);
  }
  /** Gives the person a screen share, with its audio when asked. */
  withScreenShare({ audio = false, surface }: { audio?: boolean; surface?: string } = {}) {
    const video = new FakeVideoTrack(surface);
    this.screenPublications.set(Track.Source.ScreenShare, {
      source: Track.Source.ScreenShare,
      track: video,
      videoTrack: video,
    });
    if (audio) {
      const track = new FakeRemoteTrack();
      this.screenPublications.set(Track.Source.ScreenShareAudio, {
        source: Track.Source.ScreenShareAudio,
        track,
        audioTrack: track,
      });
    }
    return this;
  }
  /** Gives the person a subscribed microphone track. */
  withMicrophone() {
    this.audioTrackPublications.set('mic', {
      source: Track.Source.Microphone,
      kind: Track.Kind.Audio,
      track: new FakeRemoteTrack(),
    });
    return this;
  }
}

export interface FakePublication {
  source: Track.Source;
  track: FakeRemoteTrack | FakeVideoTrack;
  videoTrack?: FakeVideoTrack;
  audioTrack?: FakeRemoteTrack;
}

/** A captured or received screen: reports the display surface a capture would. */
export class FakeVideoTrack {
  kind = Track.Kind.Video;
  mediaStreamTrack: MediaStreamTrack;
  constructor(surface?: string) {
    this.mediaStreamTrack = {
      getSettings: () => (surface ? { displaySurface: surface } : {}),
    } as unknown as MediaStreamTrack;
  }
  attach(element?: HTMLMediaElement) {
    return element ?? document.createElement('video');
  }
  detach(element?: HTMLMediaElement) {
    return element ? [element] : [];
  }
}

export class FakeRemoteTrack {
  kind = Track.Kind.Audio;
  attached: HTMLMediaElement[] = [];
  attach(element?: HTMLMediaElement) {
    const target = element ?? document.createElement('audio');
    this.attached.push(target);
    return target;
  }
  detach(element?: HTMLMediaElement) {
    const removed = element ? [element] : this.attached;
    this.attached = this.attached.filter((entry) => !removed.includes(entry));
    return removed;
  }
}

export class FakeLocalParticipant extends FakeParticipant {
  microphoneCalls: boolean[] = [];
  inFlight = 0;
  maxInFlight = 0;
  /** When set, each microphone change waits for `releaseMicrophone`. */
  holdMicrophone = false;
  private held: (() => void)[] = [];
  published: unknown[] = [];
  unpublished: unknown[] = [];
  lastPublished: FakePublishedTrack | null = null;

  async setMicrophoneEnabled(enabled: boolean) {
    this.microphoneCalls.push(enabled);
    this.inFlight += 1;
    this.maxInFlight = Math.max(this.maxInFlight, this.inFlight);
    if (this.holdMicrophone) await new Promise<void>((resolve) => this.held.push(resolve));
    this.inFlight -= 1;
    this.isMicrophoneEnabled = enabled;
    if (this.lastPublished) {
      this.lastPublished.isMuted = !enabled;
      this.lastPublished.mediaStreamTrack.enabled = enabled;
    }
  }
  releaseMicrophone() {
    const waiting = this.held;
    this.held = [];
    waiting.forEach((resolve) => resolve());
  }
  async publishTrack(track: unknown) {
    this.published.push(track);
    this.lastPublished = new FakePublishedTrack(track as MediaStreamTrack);
    return { track: this.lastPublished };
  }
  async unpublishTrack(track: unknown) {
    this.unpublished.push(track);
    for (const [source, publication] of this.screenPublications) {
      if (publication.track === track) this.screenPublications.delete(source);
    }
  }
  screenShareCalls: { enabled: boolean; capture?: unknown; publish?: unknown }[] = [];
  /** What the next share start throws (a closed picker, a broken capture). */
  screenShareFailure: Error | null = null;
  /** Whether the captured source carries audio when audio is asked for. */
  sourceHasAudio = true;
  get isScreenShareEnabled() {
    return this.screenPublications.has(Track.Source.ScreenShare);
  }
  async setScreenShareEnabled(enabled: boolean, capture?: { audio?: boolean }, publish?: unknown) {
    this.screenShareCalls.push({ enabled, capture, publish });
    if (!enabled) {
      this.screenPublications.clear();
      return;
    }
    if (this.screenShareFailure) throw this.screenShareFailure;
    this.withScreenShare({ audio: capture?.audio === true && this.sourceHasAudio, surface: 'monitor' });
  }
}

/** The media library's local track around a published media track. */
export class FakePublishedTrack {
  isMuted = false;
  stopped = false;
  replacedWith: MediaStreamTrack[] = [];
  constructor(public mediaStreamTrack: MediaStreamTrack) {}
  async replaceTrack(track: MediaStreamTrack) {
    this.replacedWith.push(track);
    this.mediaStreamTrack = track;
    return this;
  }
  stop() {
    this.stopped = true;
    this.mediaStreamTrack.stop();
  }
}

export class FakeRoom extends Emitter {
  localParticipant = new FakeLocalParticipant('me', 'Me');
  remoteParticipants = new Map<string, FakeParticipant>();
  connectedTo: { url: string; token: string } | null = null;
  disconnected = false;
  state = ConnectionState.Disconnected;
  /** 'ok' connects, 'hang' never answers, 'refuse' rejects like a refused token. */
  constructor(public connectBehaviour: 'ok' | 'hang' | 'refuse' = 'ok') {
    super();
  }
  async connect(url: string, token: string) {
    if (this.connectBehaviour === 'hang') return new Promise<void>(() => undefined);
    if (this.connectBehaviour === 'refuse') {
      // Like the media library: the failed attempt ends the room before connect rejects.
      this.state = ConnectionState.Disconnected;
      this.emit(RoomEvent.Disconnected);
      throw new Error('could not establish signal connection: invalid token');
    }
    this.connectedTo = { url, token };
    this.state = ConnectionState.Connected;
  }
  async disconnect() {
    this.disconnected = true;
    this.state = ConnectionState.Disconnected;
    this.emit(RoomEvent.Disconnected);
  }
  async switchActiveDevice() {
    return true;
  }
  addRemote(participant: FakeParticipant) {
    this.remoteParticipants.set(participant.identity, participant);
    this.emit(RoomEvent.ParticipantConnected, participant);
  }
  asRoom(): Room {
    return this as unknown as Room;
  }
}

/** A media track whose stop and enabled state a test can read. */
export function fakeMediaTrack(label = 'microphone'): MediaStreamTrack {
  const track = {
    label,
    kind: 'audio',
    enabled: true,
    readyState: 'live',
    stop() {
      track.readyState = 'ended';
    },
  };
  return track as unknown as MediaStreamTrack;
}

export function fakeMicrophoneTrack(): LocalAudioTrack {
  const mediaStreamTrack = fakeMediaTrack();
  const track = {
    mediaStreamTrack,
    stopped: false,
    stop() {
      this.stopped = true;
    },
    on: () => track,
  };
  return track as unknown as LocalAudioTrack;
}
