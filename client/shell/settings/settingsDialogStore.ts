// Whether the user settings dialog is open and on which tab. The server tab exists only while a
// server is active, so asking for it without one opens the profile tab.
import { create } from 'zustand';

export type SettingsTab = 'profile' | 'server' | 'audio';

export interface SettingsDialogState {
  tab: SettingsTab | null;
  open(tab?: SettingsTab, hasActiveServer?: boolean): void;
  showTab(tab: SettingsTab): void;
  close(): void;
}

export const useSettingsDialogStore = create<SettingsDialogState>()((set) => ({
  tab: null,
  open: (tab = 'audio', hasActiveServer = true) => set({ tab: tab === 'server' && !hasActiveServer ? 'profile' : tab }),
  showTab: (tab) => set({ tab }),
  close: () => set({ tab: null }),
}));
