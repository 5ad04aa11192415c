// The custom emoji the reaction picker offers. Fetched the first time a picker opens for a source
// (a server, or the user's own list) and kept until a picker opens for another source.
import { create } from 'zustand';
import type { CustomEmoji } from '../../account/records';
import type { MessageActionScope } from './messageActionScope';

export interface EmojiSourceState {
  sourceKey: string | null;
  emoji: CustomEmoji[];
  loading: boolean;
}

export interface EmojiSourceOperations {
  ensure(scope: Pick<MessageActionScope, 'emojiSourceKey' | 'loadEmoji'>): void;
}

export const useEmojiSourceStore = create<EmojiSourceState & EmojiSourceOperations>()((set, get) => ({
  sourceKey: null,
  emoji: [],
  loading: false,
  ensure: (scope) => {
    if (get().sourceKey === scope.emojiSourceKey) return;
    const sourceKey = scope.emojiSourceKey;
    set({ sourceKey, emoji: [], loading: true });
    scope.loadEmoji().then(
      (emoji) => {
        if (get().sourceKey === sourceKey) set({ emoji: Array.isArray(emoji) ? emoji : [], loading: false });
      },
      () => {
        // A failure leaves the list empty; the Unicode section still works.
        if (get().sourceKey === sourceKey) set({ loading: false });
      },
    );
  },
}));
