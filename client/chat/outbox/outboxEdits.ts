// "Edit" on a "not sent" row hands its text to the composer of its channel or conversation, which
// takes it when its box is empty (so nothing the user is typing is overwritten or glued to it);
// only then does the row leave the outbox.
import { create } from 'zustand';

export interface OutboxEdit {
  nonce: string;
  targetKey: string;
  content: string;
}

export interface OutboxEditState {
  edit: OutboxEdit | null;
  offer(edit: OutboxEdit): void;
  /** The composer took it. */
  take(targetKey: string): OutboxEdit | null;
}

export const useOutboxEditStore = create<OutboxEditState>()((set, get) => ({
  edit: null,
  offer: (edit) => set({ edit }),
  take: (targetKey) => {
    const { edit } = get();
    if (!edit || edit.targetKey !== targetKey) return null;
    set({ edit: null });
    return edit;
  },
}));
