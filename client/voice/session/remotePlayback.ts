// Playback elements of other people's microphone and screen-share audio, one per person and kind,
// kept in the document so autoplay and output-device routing apply to them.
import { Track, type RemoteParticipant, type RemoteTrack } from 'livekit-client';

export type PlaybackKind = 'microphone' | 'screenShareAudio';

const SOURCE_OF: Record<PlaybackKind, Track.Source> = {
  microphone: Track.Source.Microphone,
  screenShareAudio: Track.Source.ScreenShareAudio,
};

export class RemotePlayback {
  private readonly elements: Record<PlaybackKind, Map<string, HTMLMediaElement>> = {
    microphone: new Map(),
    screenShareAudio: new Map(),
  };

  constructor(private readonly applyGain: (participant: RemoteParticipant) => void) {}

  attach(participant: RemoteParticipant, kind: PlaybackKind): void {
    for (const publication of participant.audioTrackPublications.values()) {
      if (publication.source !== SOURCE_OF[kind] || !publication.track) continue;
      const known = this.elements[kind].get(participant.identity);
      const element = known ? publication.track.attach(known) : publication.track.attach();
      element.autoplay = true;
      element.dataset.voiceAudio = `${kind}:${participant.identity}`;
      if (!element.isConnected) document.body.append(element);
      this.elements[kind].set(participant.identity, element);
    }
    this.applyGain(participant);
  }

  detach(participant: RemoteParticipant, kind: PlaybackKind): void {
    const element = this.elements[kind].get(participant.identity);
    for (const publication of participant.audioTrackPublications.values()) {
      if (publication.source !== SOURCE_OF[kind] || !publication.track) continue;
      const track: RemoteTrack = publication.track;
      if (element) track.detach(element);
      else track.detach().forEach((detached) => detached.remove());
    }
    // Screen-share audio elements go with the share; microphone ones with the person.
    element?.remove();
    this.elements[kind].delete(participant.identity);
  }

  removeAll(participants: Iterable<RemoteParticipant>): void {
    for (const participant of participants) {
      this.detach(participant, 'microphone');
      this.detach(participant, 'screenShareAudio');
    }
    for (const kind of Object.keys(this.elements) as PlaybackKind[]) {
      this.elements[kind].forEach((element) => element.remove());
      this.elements[kind].clear();
    }
  }

  /** Every stored element plays again (after an output or gain change). */
  replayAll(): void {
    for (const map of Object.values(this.elements)) map.forEach((element) => (element.autoplay = true));
  }

  count(kind: PlaybackKind): number {
    return this.elements[kind].size;
  }
}
