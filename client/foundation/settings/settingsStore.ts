// Device preferences: language, audio devices and levels, per-member volume and local mute,
// voice activation and the push-to-talk shortcut. They belong to this device: never sent to the
// service and kept across sign-outs.
import { create } from 'zustand';
import { createJSONStorage, persist, type StateStorage } from 'zustand/middleware';
import { connectLocalePreference, isLocalePreference, type LocalePreference } from '../i18n';
import type { PersistedSettings, VoiceActivationMode } from './persistedSettings';
import { sanitizeStoredSettings } from './storedSettings';

export type { PersistedSettings, VoiceActivationMode } from './persistedSettings';

export const SETTINGS_STORAGE_KEY = 'murmika-settings';
export const SETTINGS_VERSION = 0;
export const DEFAULT_MEMBER_VOLUME = 100;
export const MAX_MEMBER_VOLUME = 200;

export type PushToTalkRegistrationStatus = 'idle' | 'registered' | 'unsupported' | 'error';

export interface SettingsState extends PersistedSettings {
  pushToTalkRegistrationStatus: PushToTalkRegistrationStatus;
  pushToTalkRegistrationError: string | null;

  setLocalePreference: (value: LocalePreference) => void;
  setMicDeviceId: (value: string | null) => void;
  setOutputDeviceId: (value: string | null) => void;
  setNoiseSuppressionEnabled: (value: boolean) => void;
  setInputGain: (value: number) => void;
  setOutputVolume: (value: number) => void;
  setVoiceActivationMode: (value: VoiceActivationMode) => void;
  setPushToTalkShortcut: (value: string) => void;
  setMemberLocallyMuted: (serverId: string, userId: string, muted: boolean) => void;
  setMemberVolume: (serverId: string, userId: string, volume: number) => void;
  setPushToTalkRegistrationState: (status: PushToTalkRegistrationStatus, error?: string | null) => void;
}

export const DEFAULT_SETTINGS: PersistedSettings = {
  localePreference: 'system',
  micDeviceId: null,
  outputDeviceId: null,
  noiseSuppressionEnabled: true,
  inputGain: 100,
  outputVolume: 100,
  localMutedUsersByServer: {},
  memberVolumesByServer: {},
  voiceActivationMode: 'open-mic',
  pushToTalkShortcut: 'Alt+Shift+V',
};

/** Rounded, clamped to 0..200; anything that is not a finite number means the default 100. */
export function normalizeMemberVolume(volume: number): number {
  if (typeof volume !== 'number' || !Number.isFinite(volume)) return DEFAULT_MEMBER_VOLUME;
  return Math.min(MAX_MEMBER_VOLUME, Math.max(0, Math.round(volume)));
}

/** Local storage whose failures (quota, privacy mode) leave the store working in memory. */
const guardedLocalStorage: StateStorage = {
  getItem: (name) => {
    try {
      return localStorage.getItem(name);
    } catch {
      return null;
    }
  },
  setItem: (name, value) => {
    try {
      localStorage.setItem(name, value);
    } catch {
      console.warn(`Unable to update item '${name}', the given storage is currently unavailable.`);
    }
  },
  removeItem: (name) => {
    try {
      localStorage.removeItem(name);
    } catch {
      // Nothing stored that could be removed.
    }
  },
};

function withoutKey<T>(map: Record<string, T>, key: string): Record<string, T> {
  const next = { ...map };
  delete next[key];
  return next;
}

function persistedPart(state: SettingsState): PersistedSettings {
  return {
    localePreference: state.localePreference,
    micDeviceId: state.micDeviceId,
    outputDeviceId: state.outputDeviceId,
    noiseSuppressionEnabled: state.noiseSuppressionEnabled,
    inputGain: state.inputGain,
    outputVolume: state.outputVolume,
    localMutedUsersByServer: state.localMutedUsersByServer,
    memberVolumesByServer: state.memberVolumesByServer,
    voiceActivationMode: state.voiceActivationMode,
    pushToTalkShortcut: state.pushToTalkShortcut,
  };
}

export function createSettingsStore() {
  return create<SettingsState>()(
    persist(
      (set) => ({
        ...DEFAULT_SETTINGS,
        pushToTalkRegistrationStatus: 'idle',
        pushToTalkRegistrationError: null,

        setLocalePreference: (localePreference) => set({ localePreference }),
        setMicDeviceId: (micDeviceId) => set({ micDeviceId }),
        setOutputDeviceId: (outputDeviceId) => set({ outputDeviceId }),
        setNoiseSuppressionEnabled: (noiseSuppressionEnabled) => set({ noiseSuppressionEnabled }),
        setInputGain: (inputGain) => set({ inputGain }),
        setOutputVolume: (outputVolume) => set({ outputVolume }),
        setVoiceActivationMode: (voiceActivationMode) => set({ voiceActivationMode }),
        setPushToTalkShortcut: (pushToTalkShortcut) => set({ pushToTalkShortcut }),

        setMemberLocallyMuted: (serverId, userId, muted) =>
          set((state) => {
            const current = state.localMutedUsersByServer[serverId] ?? [];
            const next = muted
              ? current.includes(userId)
                ? current
                : [...current, userId]
              : current.filter((id) => id !== userId);
            if (next === current) return {};
            return {
              localMutedUsersByServer:
                next.length === 0
                  ? withoutKey(state.localMutedUsersByServer, serverId)
                  : { ...state.localMutedUsersByServer, [serverId]: next },
            };
          }),

        setMemberVolume: (serverId, userId, volume) =>
          set((state) => {
            const normalized = normalizeMemberVolume(volume);
            const current = state.memberVolumesByServer[serverId] ?? {};
            const next =
              normalized === DEFAULT_MEMBER_VOLUME ? withoutKey(current, userId) : { ...current, [userId]: normalized };
            return {
              memberVolumesByServer:
                Object.keys(next).length === 0
                  ? withoutKey(state.memberVolumesByServer, serverId)
                  : { ...state.memberVolumesByServer, [serverId]: next },
            };
          }),

        setPushToTalkRegistrationState: (pushToTalkRegistrationStatus, pushToTalkRegistrationError = null) =>
          set({ pushToTalkRegistrationStatus, pushToTalkRegistrationError }),
      }),
      {
        name: SETTINGS_STORAGE_KEY,
        version: SETTINGS_VERSION,
        storage: createJSONStorage(() => guardedLocalStorage),
        partialize: persistedPart,
        // A stored value of the wrong shape keeps its default instead of breaking the app.
        merge: (stored, current) => ({ ...current, ...sanitizeStoredSettings(stored) }),
      },
    ),
  );
}

export const useSettingsStore = createSettingsStore();

// The dictionary reads and writes the language preference through this store.
connectLocalePreference({
  get: () => useSettingsStore.getState().localePreference,
  set: (preference) => {
    if (isLocalePreference(preference)) useSettingsStore.getState().setLocalePreference(preference);
  },
  subscribe: (listener) =>
    useSettingsStore.subscribe((state, previous) => {
      if (state.localePreference !== previous.localePreference) listener();
    }),
});
