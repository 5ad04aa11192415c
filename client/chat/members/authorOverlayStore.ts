// The popout or member menu of a message's author: one at a time, for the author within the
// server of the channel the message is in.
import { create } from 'zustand';
import type { MemberOverlay } from './views/MemberOverlays';

export interface AuthorOverlayState {
  serverId: string | null;
  overlay: MemberOverlay | null;
  open(serverId: string, overlay: MemberOverlay): void;
  change(next: MemberOverlay | null): void;
}

export const useAuthorOverlayStore = create<AuthorOverlayState>()((set) => ({
  serverId: null,
  overlay: null,
  open: (serverId, overlay) => set({ serverId, overlay }),
  change: (next) => set(next === null ? { serverId: null, overlay: null } : { overlay: next }),
}));
