// Whether the share dialog is open: the user panel and the user's own share view open it.
import { create } from 'zustand';

export interface ScreenShareDialogState {
  open: boolean;
  show(): void;
  close(): void;
}

export const useScreenShareDialogStore = create<ScreenShareDialogState>()((set) => ({
  open: false,
  show: () => set({ open: true }),
  close: () => set({ open: false }),
}));
