// What the connection banner, the status panel and typing indicators read about the hub.
import { create } from 'zustand';

export type HubStatus = 'disconnected' | 'connecting' | 'connected' | 'error';

/** Someone typing in a channel or conversation; `channelId` names that scope either way. */
export interface TypingEntry {
  channelId: string;
  userId: string;
  username: string;
  displayName: string;
}

export interface RealtimeState {
  status: HubStatus;
  /** The browser reported the network gone; cleared when it or the hub reports it back. */
  browserOffline: boolean;
  latencyMs: number | null;
  /** Per channel or conversation id: at most one entry per user, newest last. */
  typing: Readonly<Record<string, readonly TypingEntry[]>>;
}

export interface RealtimeActions {
  setStatus(status: HubStatus): void;
  setBrowserOffline(offline: boolean): void;
  setLatency(latencyMs: number | null): void;
  /** Puts the entry at the end of its scope's list, replacing that user's earlier entry. */
  setTyping(entry: TypingEntry): void;
  clearTyping(scopeId: string, userId: string): void;
  reset(): void;
}

const initialState: RealtimeState = { status: 'disconnected', browserOffline: false, latencyMs: null, typing: {} };

export const useRealtimeStore = create<RealtimeState & RealtimeActions>()((set) => ({
  ...initialState,
  // A hub that (re)connected has proven the network is there, whatever the browser said.
  setStatus: (status) => set(status === 'connected' ? { status, browserOffline: false } : { status }),
  setBrowserOffline: (browserOffline) =>
    set((state) => (state.browserOffline === browserOffline ? state : { browserOffline })),
  setLatency: (latencyMs) => set({ latencyMs }),
  setTyping: (entry) =>
    set((state) => {
      const others = (state.typing[entry.channelId] ?? []).filter((existing) => existing.userId !== entry.userId);
      return { typing: { ...state.typing, [entry.channelId]: [...others, entry] } };
    }),
  clearTyping: (scopeId, userId) =>
    set((state) => {
      const list = state.typing[scopeId];
      if (!list || !list.some((entry) => entry.userId === userId)) return state;
      const rest = list.filter((entry) => entry.userId !== userId);
      const typing = { ...state.typing };
      if (rest.length > 0) typing[scopeId] = rest;
      else delete typing[scopeId];
      return { typing };
    }),
  reset: () => set({ ...initialState }),
}));
