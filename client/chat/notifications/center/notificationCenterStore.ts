// Whether the notification centre is open. The bell toggles it; Escape, the close button, a press
// outside and opening an entry close it.
import { create } from 'zustand';

export interface NotificationCenterState {
  open: boolean;
  toggle(): void;
  close(): void;
}

export const useNotificationCenterStore = create<NotificationCenterState>()((set) => ({
  open: false,
  toggle: () => set((state) => ({ open: !state.open })),
  close: () => set((state) => (state.open ? { open: false } : state)),
}));
