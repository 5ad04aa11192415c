// Unread counts and read markers of text channels, and which channel window is on screen. The
// markers drive the "recent unread" marking; counts drive the channel list's unread state.
import { create } from 'zustand';
import type { ChannelReadState } from './messageRecords';

type ChannelMap<V> = Readonly<Record<string, V>>;

export interface ReadStateState {
  counts: ChannelMap<number>;
  firstUnreadAt: ChannelMap<string>;
  firstUnreadMessageId: ChannelMap<string>;
  lastReadAt: ChannelMap<string>;
  lastReadMessageId: ChannelMap<string>;
  viewportChannelId: string | null;
  viewportAtBottom: boolean;
}

export interface ReadStateOperations {
  setServerSnapshots(textChannelIds: readonly string[], snapshots: readonly ChannelReadState[]): void;
  applySnapshot(snapshot: ChannelReadState): void;
  incrementFromMessage(channelId: string, messageId: string, createdAt: string): void;
  clearCount(channelId: string): void;
  setViewportState(channelId: string | null, atBottom: boolean): void;
  reset(): void;
}

export type ReadStateStore = ReadStateState & ReadStateOperations;

type MarkerField = 'firstUnreadAt' | 'firstUnreadMessageId' | 'lastReadAt' | 'lastReadMessageId';
const MARKER_FIELDS: readonly MarkerField[] = ['firstUnreadAt', 'firstUnreadMessageId', 'lastReadAt', 'lastReadMessageId'];

function initialState(): ReadStateState {
  return {
    counts: {},
    firstUnreadAt: {},
    firstUnreadMessageId: {},
    lastReadAt: {},
    lastReadMessageId: {},
    viewportChannelId: null,
    viewportAtBottom: false,
  };
}

type MutableMaps = { counts: Record<string, number> } & Record<MarkerField, Record<string, string>>;

function copyMaps(state: ReadStateState): MutableMaps {
  return {
    counts: { ...state.counts },
    firstUnreadAt: { ...state.firstUnreadAt },
    firstUnreadMessageId: { ...state.firstUnreadMessageId },
    lastReadAt: { ...state.lastReadAt },
    lastReadMessageId: { ...state.lastReadMessageId },
  };
}

/** Writes one channel's snapshot (or its absence) into the copied maps. */
function writeSnapshot(maps: MutableMaps, channelId: string, snapshot: ChannelReadState | undefined): void {
  const count = Number(snapshot?.unreadCount);
  maps.counts[channelId] = Number.isFinite(count) ? Math.max(0, Math.trunc(count)) : 0;
  for (const field of MARKER_FIELDS) {
    const value = snapshot?.[field];
    if (typeof value === 'string' && value !== '') maps[field][channelId] = value;
    else delete maps[field][channelId];
  }
}

export function createReadStateStore() {
  return create<ReadStateStore>()((set) => ({
    ...initialState(),

    setServerSnapshots: (textChannelIds, snapshots) =>
      set((state) => {
        const byChannel = new Map(snapshots.map((snapshot) => [snapshot.channelId, snapshot]));
        const maps = copyMaps(state);
        for (const channelId of textChannelIds) writeSnapshot(maps, channelId, byChannel.get(channelId));
        return maps;
      }),
    applySnapshot: (snapshot) =>
      set((state) => {
        const maps = copyMaps(state);
        writeSnapshot(maps, snapshot.channelId, snapshot);
        return maps;
      }),
    incrementFromMessage: (channelId, messageId, createdAt) =>
      set((state) => {
        const next: Partial<ReadStateState> = {
          counts: { ...state.counts, [channelId]: (state.counts[channelId] ?? 0) + 1 },
        };
        if (state.firstUnreadAt[channelId] === undefined && state.firstUnreadMessageId[channelId] === undefined) {
          next.firstUnreadAt = { ...state.firstUnreadAt, [channelId]: createdAt };
          next.firstUnreadMessageId = { ...state.firstUnreadMessageId, [channelId]: messageId };
        }
        return next;
      }),
    clearCount: (channelId) =>
      set((state) => ((state.counts[channelId] ?? 0) === 0 ? state : { counts: { ...state.counts, [channelId]: 0 } })),
    setViewportState: (channelId, atBottom) =>
      set((state) =>
        state.viewportChannelId === channelId && state.viewportAtBottom === atBottom
          ? state
          : { viewportChannelId: channelId, viewportAtBottom: atBottom },
      ),

    reset: () => set(initialState()),
  }));
}

/** The session's one read-state store. */
export const useReadStateStore = createReadStateStore();
