// The one server-level dialog open at a time (settings, leave, delete, create), opened from the
// workspace rail's context menu, the channel panel's header menu or the add-server dialog.
import { create } from 'zustand';

export type ServerSettingsTab = 'general' | 'permissions' | 'roles' | 'emojis' | 'logs' | 'bans' | 'invites';

export type ServerDialog =
  | { kind: 'settings'; serverId: string; tab?: ServerSettingsTab }
  | { kind: 'leave'; serverId: string }
  | { kind: 'delete'; serverId: string };

interface ServerDialogsStore {
  open: ServerDialog | null;
  openServerSettings(serverId: string, tab?: ServerSettingsTab): void;
  openLeaveServer(serverId: string): void;
  openDeleteServer(serverId: string): void;
  close(): void;
}

export const useServerDialogsStore = create<ServerDialogsStore>()((set) => ({
  open: null,
  openServerSettings: (serverId, tab) => set({ open: { kind: 'settings', serverId, tab } }),
  openLeaveServer: (serverId) => set({ open: { kind: 'leave', serverId } }),
  openDeleteServer: (serverId) => set({ open: { kind: 'delete', serverId } }),
  close: () => set({ open: null }),
}));
