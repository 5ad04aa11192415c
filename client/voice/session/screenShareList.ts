// The shares of a room as the voice store lists them: the user's own first, then each remote
// participant with a screen publication, in room order.
import { Track, type Participant, type Room } from 'livekit-client';
import type { ScreenShare } from '../screenShareRecords';

const SURFACE_KEYS: Record<string, string> = {
  browser: 'voice.screenShare.surface.browser',
  window: 'voice.screenShare.surface.window',
  monitor: 'voice.screenShare.surface.monitor',
};

/** The localized word for what a captured track shows; remote tracks report no surface. */
export function surfaceWord(track: Track | null, translate: (key: string) => string): string {
  let surface: string | undefined;
  try {
    surface = (track?.mediaStreamTrack?.getSettings?.() as { displaySurface?: string } | undefined)?.displaySurface;
  } catch {
    surface = undefined;
  }
  return translate(SURFACE_KEYS[surface ?? ''] ?? 'voice.screenShare.surface.default');
}

function shareOf(
  participant: Participant,
  isLocal: boolean,
  translate: (key: string, values?: Record<string, string>) => string,
): ScreenShare | null {
  const video = participant.getTrackPublication(Track.Source.ScreenShare);
  if (!video) return null;
  const videoTrack = video.videoTrack ?? video.track ?? null;
  const audioTrack = participant.getTrackPublication(Track.Source.ScreenShareAudio)?.audioTrack ?? null;
  const surfaceLabel = surfaceWord(videoTrack, translate);
  return {
    userId: participant.identity,
    displayName: participant.name || participant.identity,
    label: translate('voice.screenShare.label', { value: surfaceLabel }),
    surfaceLabel,
    isLocal,
    videoTrack,
    audioTrack,
  };
}

export function screenSharesOf(
  room: Room,
  translate: (key: string, values?: Record<string, string>) => string,
): ScreenShare[] {
  const shares: ScreenShare[] = [];
  const local = shareOf(room.localParticipant, true, translate);
  if (local) shares.push(local);
  for (const participant of room.remoteParticipants.values()) {
    const share = shareOf(participant, false, translate);
    if (share) shares.push(share);
  }
  return shares;
}
