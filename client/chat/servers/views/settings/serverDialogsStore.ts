// The one server-level dialog open at a time (settings, leave, delete, invite), opened from the
// workspace rail's context menu or the channel panel's header menu.
import { create } from 'zustand';
import type { SettingsTab } from '../../serverActions';
import type { RemovalOrigin } from './serverManagement';

export type ServerSettingsTab = SettingsTab;
export type { RemovalOrigin } from './serverManagement';

export type ServerDialog =
  | { kind: 'settings'; serverId: string; tab?: ServerSettingsTab }
  | { kind: 'leave'; serverId: string; origin: RemovalOrigin }
  | { kind: 'delete'; serverId: string; origin: RemovalOrigin }
  | { kind: 'invite'; serverId: string };

interface ServerDialogsStore {
  open: ServerDialog | null;
  openServerSettings(serverId: string, tab?: ServerSettingsTab): void;
  /** `origin` decides where the user lands afterwards (panel by default: the friends workspace). */
  openLeaveServer(serverId: string, origin?: RemovalOrigin): void;
  openDeleteServer(serverId: string, origin?: RemovalOrigin): void;
  openInvite(serverId: string): void;
  close(): void;
}

export const useServerDialogsStore = create<ServerDialogsStore>()((set) => ({
  open: null,
  openServerSettings: (serverId, tab) => set({ open: { kind: 'settings', serverId, tab } }),
  openLeaveServer: (serverId, origin = 'panel') => set({ open: { kind: 'leave', serverId, origin } }),
  openDeleteServer: (serverId, origin = 'panel') => set({ open: { kind: 'delete', serverId, origin } }),
  openInvite: (serverId) => set({ open: { kind: 'invite', serverId } }),
  close: () => set({ open: null }),
}));
