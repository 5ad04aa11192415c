// Unread counts and read markers of text channels, and which channel window is on screen. The
// markers drive the "recent unread" marking; counts drive the channel list's unread state.
import { create } from 'zustand';
import type { ChannelReadState } from './messageRecords';

type ChannelMap<V> = Readonly<Record<string, V>>;

/** A message counted live, kept until a snapshot taken after it covers it. */
interface LiveCount {
  messageId: string;
  createdAt: string;
}

export interface ReadStateState {
  counts: ChannelMap<number>;
  /** Per channel: the newest message the last snapshot's count had seen. */
  coveredThrough: ChannelMap<string>;
  /** Per channel: messages counted live that the last snapshot had not seen. */
  liveCounted: ChannelMap<readonly LiveCount[]>;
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

/** Live counts remembered per channel between snapshots (only the newest matter). */
const MAX_LIVE_COUNTED = 500;

type MarkerField = 'firstUnreadAt' | 'firstUnreadMessageId' | 'lastReadAt' | 'lastReadMessageId';
const MARKER_FIELDS: readonly MarkerField[] = [
  'firstUnreadAt',
  'firstUnreadMessageId',
  'lastReadAt',
  'lastReadMessageId',
];

function initialState(): ReadStateState {
  return {
    counts: {},
    coveredThrough: {},
    liveCounted: {},
    firstUnreadAt: {},
    firstUnreadMessageId: {},
    lastReadAt: {},
    lastReadMessageId: {},
    viewportChannelId: null,
    viewportAtBottom: false,
  };
}

type MutableMaps = {
  counts: Record<string, number>;
  coveredThrough: Record<string, string>;
  liveCounted: Record<string, readonly LiveCount[]>;
} & Record<MarkerField, Record<string, string>>;

function copyMaps(state: ReadStateState): MutableMaps {
  return {
    counts: { ...state.counts },
    coveredThrough: { ...state.coveredThrough },
    liveCounted: { ...state.liveCounted },
    firstUnreadAt: { ...state.firstUnreadAt },
    firstUnreadMessageId: { ...state.firstUnreadMessageId },
    lastReadAt: { ...state.lastReadAt },
    lastReadMessageId: { ...state.lastReadMessageId },
  };
}

/** Writes one channel's snapshot (or its absence) into the copied maps. */
function writeSnapshot(maps: MutableMaps, channelId: string, snapshot: ChannelReadState | undefined): void {
  const count = Number(snapshot?.unreadCount);
  const counted = Number.isFinite(count) ? Math.max(0, Math.trunc(count)) : 0;
  // Messages counted live while the snapshot was on its way, and created after the newest one it
  // had seen, are not in its count: they are added on top (a reconnect reloads counts while live
  // messages keep arriving).
  const latest = snapshot?.latestMessageAt;
  const notSeen =
    typeof latest === 'string' ? (maps.liveCounted[channelId] ?? []).filter((live) => live.createdAt > latest) : [];
  maps.counts[channelId] = counted + notSeen.length;
  maps.liveCounted[channelId] = notSeen;
  if (typeof latest === 'string') maps.coveredThrough[channelId] = latest;
  else delete maps.coveredThrough[channelId];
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
        const covered = state.coveredThrough[channelId];
        const live = state.liveCounted[channelId] ?? [];
        // Already in the last snapshot's count, or delivered twice.
        if ((covered !== undefined && createdAt <= covered) || live.some((entry) => entry.messageId === messageId)) {
          return state;
        }
        const next: Partial<ReadStateState> = {
          counts: { ...state.counts, [channelId]: (state.counts[channelId] ?? 0) + 1 },
          liveCounted: {
            ...state.liveCounted,
            [channelId]: [...live.slice(-(MAX_LIVE_COUNTED - 1)), { messageId, createdAt }],
          },
        };
        if (state.firstUnreadAt[channelId] === undefined && state.firstUnreadMessageId[channelId] === undefined) {
          next.firstUnreadAt = { ...state.firstUnreadAt, [channelId]: createdAt };
          next.firstUnreadMessageId = { ...state.firstUnreadMessageId, [channelId]: messageId };
        }
        return next;
      }),
    clearCount: (channelId) =>
      set((state) =>
        (state.counts[channelId] ?? 0) === 0
          ? state
          : { counts: { ...state.counts, [channelId]: 0 }, liveCounted: { ...state.liveCounted, [channelId]: [] } },
      ),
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
