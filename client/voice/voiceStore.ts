// The one record of everything voice views show: the user's own session and the room lists of
// every voice channel and conversation call, including rooms the user is not in. Every operation
// builds new lists and maps so subscribed views see each change.
import type { Room } from 'livekit-client';
import { create } from 'zustand';
import {
  defaultScreenSharePreferences,
  type ScreenShare,
  type ScreenSharePreferences,
} from './screenShareRecords';
import type { VoiceParticipant } from '../account/records/voiceParticipant';

export type VoiceScope = 'channel' | 'conversation';
export type ConnectionQuality = 'unknown' | 'excellent' | 'good' | 'poor' | 'lost';
export type RoomLists = Readonly<Record<string, readonly VoiceParticipant[]>>;
/**
 * How the user's voice line stands while a session is active: open, being recovered by the media
 * library itself, or lost and being rejoined by the session with a fresh grant.
 */
export type VoiceLineState = 'open' | 'reconnecting' | 'rejoining';

export interface VoiceProfilePatch {
  displayName: string;
  avatarUrl: string | null;
}

export interface VoiceState {
  activeScope: VoiceScope | null;
  activeChannelId: string | null;
  activeConversationId: string | null;
  room: Room | null;
  participants: readonly VoiceParticipant[];
  channelParticipants: RoomLists;
  conversationParticipants: RoomLists;
  isMuted: boolean;
  canPublishMicrophone: boolean;
  canShareScreen: boolean;
  manualMutePreference: boolean;
  pushToTalkPressed: boolean;
  isDeafened: boolean;
  connecting: boolean;
  connectionQuality: ConnectionQuality;
  lineState: VoiceLineState;
  screenShares: readonly ScreenShare[];
  activeScreenShareUserId: string | null;
  screenShareStarting: boolean;
  screenSharePreferences: ScreenSharePreferences;
}

export interface VoiceActions {
  setActiveChannel(channelId: string | null): void;
  setActiveConversation(conversationId: string | null): void;
  setParticipants(list: readonly VoiceParticipant[]): void;
  addParticipant(participant: VoiceParticipant): void;
  removeParticipant(userId: string): void;
  updateParticipant(userId: string, fields: Partial<Omit<VoiceParticipant, 'userId'>>): void;
  upsertChannelParticipant(channelId: string, participant: VoiceParticipant): void;
  removeChannelParticipant(channelId: string, userId: string): void;
  upsertConversationParticipant(conversationId: string, participant: VoiceParticipant): void;
  removeConversationParticipant(conversationId: string, userId: string): void;
  setChannelParticipantsSnapshot(
    channelIds: readonly string[],
    listsById: Readonly<Record<string, readonly VoiceParticipant[] | undefined>>,
  ): void;
  setConversationParticipantsSnapshot(
    conversationIds: readonly string[],
    listsById: Readonly<Record<string, readonly VoiceParticipant[] | undefined>>,
  ): void;
  updateUserProfile(userId: string, patch: VoiceProfilePatch): void;
  setRoom(room: Room | null): void;
  setMuted(isMuted: boolean): void;
  setSessionPublishCapabilities(capabilities: { canPublishMicrophone: boolean; canShareScreen: boolean }): void;
  setManualMutePreference(value: boolean): void;
  setPushToTalkPressed(value: boolean): void;
  setDeafened(value: boolean): void;
  setConnecting(value: boolean): void;
  setConnectionQuality(quality: ConnectionQuality): void;
  setLineState(lineState: VoiceLineState): void;
  setScreenShares(list: readonly ScreenShare[]): void;
  setActiveScreenShare(userId: string | null): void;
  setScreenShareStarting(value: boolean): void;
  setScreenSharePreferences(preferences: ScreenSharePreferences): void;
  resetConnection(): void;
  resetAll(): void;
}

export type VoiceStore = VoiceState & VoiceActions;

function initialVoiceState(): VoiceState {
  return {
    activeScope: null,
    activeChannelId: null,
    activeConversationId: null,
    room: null,
    participants: [],
    channelParticipants: {},
    conversationParticipants: {},
    isMuted: false,
    canPublishMicrophone: false,
    canShareScreen: false,
    manualMutePreference: false,
    pushToTalkPressed: false,
    isDeafened: false,
    connecting: false,
    connectionQuality: 'unknown',
    lineState: 'open',
    screenShares: [],
    activeScreenShareUserId: null,
    screenShareStarting: false,
    screenSharePreferences: defaultScreenSharePreferences(),
  };
}

/** Drops any record of the person, then appends the new one: a re-added person moves to the end. */
function upsertInList(list: readonly VoiceParticipant[] | undefined, participant: VoiceParticipant): VoiceParticipant[] {
  return [...(list ?? []).filter((entry) => entry.userId !== participant.userId), participant];
}

function withoutUser(list: readonly VoiceParticipant[], userId: string): readonly VoiceParticipant[] {
  const next = list.filter((entry) => entry.userId !== userId);
  return next.length === list.length ? list : next;
}

function removeFromRoom(lists: RoomLists, roomId: string, userId: string): RoomLists {
  const list = lists[roomId];
  if (!list) return lists;
  const next = withoutUser(list, userId);
  return next === list ? lists : { ...lists, [roomId]: next };
}

function applySnapshot(
  lists: RoomLists,
  ids: readonly string[],
  listsById: Readonly<Record<string, readonly VoiceParticipant[] | undefined>>,
): RoomLists {
  const next: Record<string, readonly VoiceParticipant[]> = { ...lists };
  for (const id of ids) next[id] = listsById[id] ?? [];
  return next;
}

function patchProfileInList(
  list: readonly VoiceParticipant[],
  userId: string,
  patch: VoiceProfilePatch,
): readonly VoiceParticipant[] {
  if (!list.some((entry) => entry.userId === userId)) return list;
  return list.map((entry) => (entry.userId === userId ? { ...entry, ...patch } : entry));
}

function patchProfileInRooms(lists: RoomLists, userId: string, patch: VoiceProfilePatch): RoomLists {
  let changed = false;
  const next: Record<string, readonly VoiceParticipant[]> = {};
  for (const [roomId, list] of Object.entries(lists)) {
    next[roomId] = patchProfileInList(list, userId, patch);
    if (next[roomId] !== list) changed = true;
  }
  return changed ? next : lists;
}

/** The room-list field and key of the active session, or null when no session scope is set. */
function activeRoom(state: VoiceState): { field: 'channelParticipants' | 'conversationParticipants'; id: string } | null {
  if (state.activeScope === 'channel' && state.activeChannelId !== null) {
    return { field: 'channelParticipants', id: state.activeChannelId };
  }
  if (state.activeScope === 'conversation' && state.activeConversationId !== null) {
    return { field: 'conversationParticipants', id: state.activeConversationId };
  }
  return null;
}

export const useVoiceStore = create<VoiceStore>()((set) => ({
  ...initialVoiceState(),

  setActiveChannel: (channelId) =>
    set({ activeScope: channelId === null ? null : 'channel', activeChannelId: channelId, activeConversationId: null }),

  setActiveConversation: (conversationId) =>
    set({
      activeScope: conversationId === null ? null : 'conversation',
      activeConversationId: conversationId,
      activeChannelId: null,
    }),

  setParticipants: (list) =>
    set((state) => {
      const participants = [...list];
      const room = activeRoom(state);
      if (!room) return { participants };
      return { participants, [room.field]: { ...state[room.field], [room.id]: [...list] } };
    }),

  addParticipant: (participant) =>
    set((state) => {
      const participants = upsertInList(state.participants, participant);
      const room = activeRoom(state);
      if (!room) return { participants };
      const lists = state[room.field];
      return { participants, [room.field]: { ...lists, [room.id]: upsertInList(lists[room.id], participant) } };
    }),

  removeParticipant: (userId) =>
    set((state) => {
      const watched = state.activeScreenShareUserId === userId ? null : state.activeScreenShareUserId;
      const screenShares = state.screenShares.filter((share) => share.userId !== userId);
      const next: Partial<VoiceState> = {
        participants: withoutUser(state.participants, userId),
        screenShares,
        activeScreenShareUserId: watched,
      };
      const room = activeRoom(state);
      if (room) next[room.field] = removeFromRoom(state[room.field], room.id, userId);
      return next;
    }),

  updateParticipant: (userId, fields) =>
    set((state) => {
      const patch = (list: readonly VoiceParticipant[]) =>
        list.map((entry) => (entry.userId === userId ? { ...entry, ...fields, userId } : entry));
      const next: Partial<VoiceState> = { participants: patch(state.participants) };
      const room = activeRoom(state);
      if (room) {
        const lists = state[room.field];
        next[room.field] = { ...lists, [room.id]: patch(lists[room.id] ?? state.participants) };
      }
      return next;
    }),

  upsertChannelParticipant: (channelId, participant) =>
    set((state) => ({
      channelParticipants: {
        ...state.channelParticipants,
        [channelId]: upsertInList(state.channelParticipants[channelId], participant),
      },
    })),

  removeChannelParticipant: (channelId, userId) =>
    set((state) => ({ channelParticipants: removeFromRoom(state.channelParticipants, channelId, userId) })),

  upsertConversationParticipant: (conversationId, participant) =>
    set((state) => ({
      conversationParticipants: {
        ...state.conversationParticipants,
        [conversationId]: upsertInList(state.conversationParticipants[conversationId], participant),
      },
    })),

  removeConversationParticipant: (conversationId, userId) =>
    set((state) => ({
      conversationParticipants: removeFromRoom(state.conversationParticipants, conversationId, userId),
    })),

  setChannelParticipantsSnapshot: (channelIds, listsById) =>
    set((state) => ({ channelParticipants: applySnapshot(state.channelParticipants, channelIds, listsById) })),

  setConversationParticipantsSnapshot: (conversationIds, listsById) =>
    set((state) => ({
      conversationParticipants: applySnapshot(state.conversationParticipants, conversationIds, listsById),
    })),

  updateUserProfile: (userId, patch) =>
    set((state) => ({
      participants: patchProfileInList(state.participants, userId, patch),
      channelParticipants: patchProfileInRooms(state.channelParticipants, userId, patch),
      conversationParticipants: patchProfileInRooms(state.conversationParticipants, userId, patch),
      screenShares: state.screenShares.some((share) => share.userId === userId)
        ? state.screenShares.map((share) =>
            share.userId === userId ? { ...share, displayName: patch.displayName } : share,
          )
        : state.screenShares,
    })),

  setRoom: (room) => set({ room }),
  setMuted: (isMuted) => set({ isMuted }),
  setSessionPublishCapabilities: ({ canPublishMicrophone, canShareScreen }) =>
    set({ canPublishMicrophone, canShareScreen }),
  setManualMutePreference: (manualMutePreference) => set({ manualMutePreference }),
  setPushToTalkPressed: (pushToTalkPressed) => set({ pushToTalkPressed }),
  setDeafened: (isDeafened) => set({ isDeafened }),
  setConnecting: (connecting) => set({ connecting }),
  setConnectionQuality: (connectionQuality) => set({ connectionQuality }),
  setLineState: (lineState) => set({ lineState }),

  setScreenShares: (list) =>
    set((state) => ({
      screenShares: [...list],
      activeScreenShareUserId: list.some((share) => share.userId === state.activeScreenShareUserId)
        ? state.activeScreenShareUserId
        : null,
    })),
  setActiveScreenShare: (activeScreenShareUserId) => set({ activeScreenShareUserId }),
  setScreenShareStarting: (screenShareStarting) => set({ screenShareStarting }),
  setScreenSharePreferences: (preferences) => set({ screenSharePreferences: { ...preferences } }),

  resetConnection: () =>
    set((state) => ({
      ...initialVoiceState(),
      channelParticipants: state.channelParticipants,
      conversationParticipants: state.conversationParticipants,
    })),

  resetAll: () => set(initialVoiceState()),
}));
