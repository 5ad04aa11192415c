// The share dialog's status lines, chosen from the session and the preferences.
import type { ScreenShare, ScreenSharePreferences } from '../screenShareRecords';

/** Which line tells what happens to system audio. */
export function shareAudioLineKey(ownShare: ScreenShare | null, preferences: ScreenSharePreferences): string {
  if (ownShare) {
    if (ownShare.audioTrack) return 'screenShare.modal.audioLiveActive';
    return preferences.includeAudio ? 'screenShare.modal.audioRequestedMissing' : 'screenShare.modal.audioOff';
  }
  return preferences.includeAudio ? 'screenShare.modal.audioWillRequest' : 'screenShare.modal.audioVideoOnly';
}

/** Who is visible, or what starting would do. */
export function shareVisibilityLine(
  ownShare: ScreenShare | null,
  channelConnected: boolean,
): { key: string; values?: Record<string, string> } {
  if (ownShare) return { key: 'screenShare.modal.streamVisible', values: { value: ownShare.surfaceLabel } };
  return { key: channelConnected ? 'screenShare.modal.streamSwitchesView' : 'screenShare.modal.streamVoiceOnly' };
}
