// Screen-share records kept in the voice store. Tracks are media-room handles; only their types
// are named here so the media library loads with the voice session, not with the store.
import type { Track } from 'livekit-client';

export interface ScreenShare {
  userId: string;
  /** Participant name, or the identity when the room gives none. */
  displayName: string;
  label: string;
  surfaceLabel: string;
  isLocal: boolean;
  videoTrack: Track | null;
  audioTrack: Track | null;
}

export type ScreenShareResolution = '720p' | '900p' | '1080p';

export interface ScreenSharePreferences {
  resolution: ScreenShareResolution;
  frameRate: 30 | 60;
  includeAudio: boolean;
}

export function defaultScreenSharePreferences(): ScreenSharePreferences {
  return { resolution: '1080p', frameRate: 30, includeAudio: false };
}
