// The settings kept in local storage, as the store holds them and the stored-value reader checks them.
import type { LocalePreference } from '../i18n';

export type VoiceActivationMode = 'open-mic' | 'push-to-talk';

export interface PersistedSettings {
  localePreference: LocalePreference;
  micDeviceId: string | null;
  outputDeviceId: string | null;
  noiseSuppressionEnabled: boolean;
  inputGain: number;
  outputVolume: number;
  localMutedUsersByServer: Record<string, string[]>;
  memberVolumesByServer: Record<string, Record<string, number>>;
  voiceActivationMode: VoiceActivationMode;
  pushToTalkShortcut: string;
}
