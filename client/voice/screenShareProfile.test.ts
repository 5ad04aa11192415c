import { describe, expect, it } from 'vitest';
import type { ScreenSharePreferences } from './screenShareRecords';
import { screenShareCaptureOptions, screenSharePublishOptions, screenShareProfileText } from './screenShareProfile';

describe('share profile', () => {
  it.each([
    { resolution: '1080p', frameRate: 30, hint: 'detail', size: [1920, 1080], bitrate: 5_000_000 },
    { resolution: '1080p', frameRate: 60, hint: 'motion', size: [1920, 1080], bitrate: 8_000_000 },
    { resolution: '900p', frameRate: 30, hint: 'text', size: [1600, 900], bitrate: 3_500_000 },
    { resolution: '900p', frameRate: 60, hint: 'motion', size: [1600, 900], bitrate: 5_500_000 },
    { resolution: '720p', frameRate: 30, hint: 'text', size: [1280, 720], bitrate: 2_500_000 },
    { resolution: '720p', frameRate: 60, hint: 'motion', size: [1280, 720], bitrate: 4_000_000 },
    // A value from an older build falls back to the sharpest profile.
    { resolution: '4k', frameRate: 30, hint: 'text', size: [1920, 1080], bitrate: 5_000_000 },
  ] as const)('$resolution at $frameRate fps', ({ resolution, frameRate, hint, size, bitrate }) => {
    const preferences = { resolution, frameRate, includeAudio: false } as unknown as ScreenSharePreferences;
    const capture = screenShareCaptureOptions(preferences);
    expect(capture.contentHint).toBe(hint);
    expect(capture.resolution).toEqual({ width: size[0], height: size[1], frameRate });
    expect(screenSharePublishOptions(preferences).screenShareEncoding).toEqual({
      maxBitrate: bitrate,
      maxFramerate: frameRate,
    });
  });

  it.each([
    { includeAudio: true, systemAudio: 'include' },
    { includeAudio: false, systemAudio: 'exclude' },
  ])('system audio $includeAudio asks for $systemAudio', ({ includeAudio, systemAudio }) => {
    const capture = screenShareCaptureOptions({ resolution: '1080p', frameRate: 30, includeAudio });
    expect(capture).toMatchObject({
      video: true,
      audio: includeAudio,
      systemAudio,
      surfaceSwitching: 'include',
      selfBrowserSurface: 'exclude',
    });
  });

  it('names the profile as resolution and frame rate', () => {
    expect(screenShareProfileText({ resolution: '1080p', frameRate: 30, includeAudio: false })).toBe('1080p • 30 FPS');
  });
});
