// Whether the add-server dialog is open and on which tab. Opened from the rail's add button and
// from the empty workspace card.
import { create } from 'zustand';

export type AddServerTab = 'create' | 'join';

interface AddServerDialogStore {
  open: boolean;
  tab: AddServerTab;
  openAddServer(tab?: AddServerTab): void;
  setTab(tab: AddServerTab): void;
  close(): void;
}

export const useAddServerDialogStore = create<AddServerDialogStore>()((set) => ({
  open: false,
  tab: 'create',
  openAddServer: (tab = 'create') => set({ open: true, tab }),
  setTab: (tab) => set({ tab }),
  close: () => set({ open: false }),
}));
