// The user's presence choice, remembered on this device across restarts until sign-out.
import { create } from 'zustand';
import { isPresenceValue, type PresenceValue } from './presenceValues';

export const PRESENCE_STORAGE_KEY = 'presencePreference';

export function readStoredPreference(): PresenceValue {
  try {
    const stored = localStorage.getItem(PRESENCE_STORAGE_KEY);
    return isPresenceValue(stored) ? stored : 'online';
  } catch {
    return 'online';
  }
}

function writeStoredPreference(value: PresenceValue): void {
  try {
    localStorage.setItem(PRESENCE_STORAGE_KEY, value);
  } catch {
    // Storage refused (private mode, quota): the choice still holds for this run.
  }
}

export interface PresenceState {
  preference: PresenceValue;
  /** A choice made on the status control is being announced to the service. */
  saving: boolean;
  setPreference(value: PresenceValue): void;
  setSaving(saving: boolean): void;
  reset(): void;
}

export const usePresenceStore = create<PresenceState>()((set) => ({
  preference: readStoredPreference(),
  saving: false,
  setPreference: (value) => {
    writeStoredPreference(value);
    set({ preference: value });
  },
  setSaving: (saving) => set({ saving }),
  reset: () => {
    try {
      localStorage.removeItem(PRESENCE_STORAGE_KEY);
    } catch {
      // Nothing to remove.
    }
    set({ preference: 'online', saving: false });
  },
}));
