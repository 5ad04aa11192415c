// How a share is captured and encoded, from the user's share preferences: the capture size, the
// encoder's content hint and the bitrate cap that bounds the upload.
import type { ScreenShareCaptureOptions, TrackPublishOptions } from 'livekit-client';
import type { ScreenSharePreferences } from './screenShareRecords';

export type ScreenShareContentHint = 'motion' | 'detail' | 'text';

interface SizeProfile {
  width: number;
  height: number;
  /** Bit/s at 30 fps and at exactly 60 fps. */
  maxBitrate: { 30: number; 60: number };
}

const SIZE_1080: SizeProfile = { width: 1920, height: 1080, maxBitrate: { 30: 5_000_000, 60: 8_000_000 } };
const SIZES: Record<string, SizeProfile> = {
  '720p': { width: 1280, height: 720, maxBitrate: { 30: 2_500_000, 60: 4_000_000 } },
  '900p': { width: 1600, height: 900, maxBitrate: { 30: 3_500_000, 60: 5_500_000 } },
  '1080p': SIZE_1080,
};

const sizeOf = (preferences: ScreenSharePreferences): SizeProfile => SIZES[preferences.resolution] ?? SIZE_1080;

/** Motion for smooth frame rates; otherwise sharp detail at 1080p and crisp text below it. */
export function screenShareContentHint(preferences: ScreenSharePreferences): ScreenShareContentHint {
  if (preferences.frameRate >= 60) return 'motion';
  return preferences.resolution === '1080p' ? 'detail' : 'text';
}

export function screenShareMaxBitrate(preferences: ScreenSharePreferences): number {
  const { maxBitrate } = sizeOf(preferences);
  return preferences.frameRate === 60 ? maxBitrate[60] : maxBitrate[30];
}

export function screenShareCaptureOptions(preferences: ScreenSharePreferences): ScreenShareCaptureOptions {
  const { width, height } = sizeOf(preferences);
  return {
    video: true,
    audio: preferences.includeAudio,
    systemAudio: preferences.includeAudio ? 'include' : 'exclude',
    resolution: { width, height, frameRate: preferences.frameRate },
    contentHint: screenShareContentHint(preferences),
    surfaceSwitching: 'include',
    selfBrowserSurface: 'exclude',
  };
}

export function screenSharePublishOptions(preferences: ScreenSharePreferences): TrackPublishOptions {
  return {
    screenShareEncoding: { maxBitrate: screenShareMaxBitrate(preferences), maxFramerate: preferences.frameRate },
  };
}

/** "1080p • 30 FPS", as the share dialog names the chosen profile. */
export function screenShareProfileText(preferences: ScreenSharePreferences): string {
  return `${preferences.resolution} • ${preferences.frameRate} FPS`;
}
