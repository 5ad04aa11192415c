// The servers the user belongs to and, per server, its structure (categories, channels, roles,
// members, bot commands), plus which server and channel are selected.
import { create } from 'zustand';
import { mergeMembersById } from '../../account/records';
import { channelsInDisplayOrder } from './channelLayout';
import type {
  BotCommand,
  Channel,
  ChannelCategory,
  MemberDirectoryPage,
  PresenceStatus,
  Role,
  Server,
  ServerMember,
} from './serverRecords';

type PerServer<V> = Readonly<Record<string, V>>;

export interface MemberDirectoryState {
  nextCursor: string | null;
  loading: boolean;
}

export interface ServerState {
  servers: Server[];
  activeServerId: string | null;
  categories: PerServer<ChannelCategory[]>;
  channels: PerServer<Channel[]>;
  members: PerServer<ServerMember[]>;
  memberDirectory: PerServer<ServerMember[]>;
  memberDirectoryState: PerServer<MemberDirectoryState>;
  roles: PerServer<Role[]>;
  commands: PerServer<BotCommand[]>;
  activeChannelId: string | null;
  activeTextChannelId: string | null;
}

/** New profile values of one user; `username` only when the service sent one. */
export interface MemberProfilePatch {
  displayName: string;
  avatarUrl?: string | null;
  username?: string | null;
}

/** Everything one structure load delivers for a server. */
export interface ServerStructure {
  server: Server;
  categories: ChannelCategory[];
  channels: Channel[];
  members: ServerMember[];
  directoryPage: MemberDirectoryPage;
  roles: Role[];
  commands: BotCommand[];
}

export interface ServerOperations {
  setServers(servers: Server[]): void;
  addServer(server: Server): void;
  updateServer(server: Server): void;
  removeServer(serverId: string): void;
  setActiveServer(serverId: string | null): void;
  setCategories(serverId: string, categories: ChannelCategory[]): void;
  addCategory(serverId: string, category: ChannelCategory): void;
  setChannels(serverId: string, channels: Channel[]): void;
  addChannel(serverId: string, channel: Channel): void;
  setLayout(serverId: string, categories: ChannelCategory[], channels: Channel[]): void;
  setMembers(serverId: string, members: ServerMember[]): void;
  setMemberDirectory(serverId: string, page: MemberDirectoryPage): void;
  appendMemberDirectoryPage(serverId: string, page: MemberDirectoryPage): void;
  setMemberDirectoryLoading(serverId: string, loading: boolean): void;
  setRoles(serverId: string, roles: Role[]): void;
  setCommands(serverId: string, commands: BotCommand[]): void;
  applyStructure(structure: ServerStructure): void;
  setActiveChannel(channelId: string | null): void;
  setActiveTextChannel(channelId: string | null): void;
  updateMemberStatus(userId: string, status: PresenceStatus): void;
  updateMemberProfile(userId: string, patch: MemberProfilePatch): void;
  updateMemberMute(serverId: string, userId: string, isMuted: boolean): void;
  updateMemberTextMute(serverId: string, userId: string, isTextMuted: boolean): void;
  updateMemberTimeout(serverId: string, userId: string, timedOutUntil: string | null): void;
  updateMemberRoles(serverId: string, userId: string, roleIds: string[]): void;
  updateMemberMentionsEnabled(serverId: string, userId: string, mentionsEnabled: boolean): void;
  reset(): void;
}

export type ServerStore = ServerState & ServerOperations;

function initialState(): ServerState {
  return {
    servers: [],
    activeServerId: null,
    categories: {},
    channels: {},
    members: {},
    memberDirectory: {},
    memberDirectoryState: {},
    roles: {},
    commands: {},
    activeChannelId: null,
    activeTextChannelId: null,
  };
}

const PER_SERVER_FIELDS = [
  'categories',
  'channels',
  'members',
  'memberDirectory',
  'memberDirectoryState',
  'roles',
  'commands',
] as const;

/** The list with the server of that id replaced; null when no such server is listed. */
function withServerReplaced(servers: readonly Server[], server: Server): Server[] | null {
  if (!servers.some((existing) => existing.id === server.id)) return null;
  return servers.map((existing) => (existing.id === server.id ? server : existing));
}

function withEntry<V>(map: PerServer<V>, serverId: string, value: V): PerServer<V> {
  return map[serverId] === value ? map : { ...map, [serverId]: value };
}

function withoutEntry<V>(map: PerServer<V>, serverId: string): PerServer<V> {
  if (!(serverId in map)) return map;
  const next = { ...map };
  delete next[serverId];
  return next;
}

/** The first text channel of a server in panel order, or null. */
export function firstTextChannelId(
  state: Pick<ServerState, 'categories' | 'channels'>,
  serverId: string,
): string | null {
  const ordered = channelsInDisplayOrder(state.categories[serverId] ?? [], state.channels[serverId] ?? []);
  return ordered.find((channel) => channel.type === 'text')?.id ?? null;
}

type MemberMaps = Pick<ServerState, 'members' | 'memberDirectory'>;

/** Applies a change to every entry of one user, in one server or in all, in both member lists. */
function patchMembers(
  state: MemberMaps,
  serverId: string | null,
  userId: string,
  patch: (member: ServerMember) => ServerMember,
): Partial<MemberMaps> | MemberMaps {
  const patchMap = (map: PerServer<ServerMember[]>) => {
    let changed = false;
    const next: Record<string, ServerMember[]> = {};
    for (const [id, list] of Object.entries(map)) {
      if (serverId !== null && id !== serverId) {
        next[id] = list;
        continue;
      }
      let listChanged = false;
      const patched = list.map((member) => {
        if (member.userId !== userId) return member;
        const updated = patch(member);
        if (updated !== member) listChanged = true;
        return updated;
      });
      next[id] = listChanged ? patched : list;
      changed ||= listChanged;
    }
    return changed ? next : map;
  };
  const members = patchMap(state.members);
  const memberDirectory = patchMap(state.memberDirectory);
  if (members === state.members && memberDirectory === state.memberDirectory) return state;
  return { members, memberDirectory };
}

function field<K extends keyof ServerMember>(key: K, value: ServerMember[K]) {
  return (member: ServerMember): ServerMember => (member[key] === value ? member : { ...member, [key]: value });
}

export function createServerStore() {
  return create<ServerStore>()((set) => ({
    ...initialState(),

    setServers: (servers) => set({ servers }),
    addServer: (server) =>
      set((state) => ({ servers: withServerReplaced(state.servers, server) ?? [...state.servers, server] })),
    updateServer: (server) =>
      set((state) => {
        const servers = withServerReplaced(state.servers, server);
        return servers ? { servers } : state;
      }),
    removeServer: (serverId) =>
      set((state) => {
        const next: Partial<ServerState> = { servers: state.servers.filter((server) => server.id !== serverId) };
        for (const key of PER_SERVER_FIELDS) {
          (next as Record<string, unknown>)[key] = withoutEntry(state[key] as PerServer<unknown>, serverId);
        }
        if (state.activeServerId === serverId) {
          next.activeServerId = null;
          next.activeChannelId = null;
          next.activeTextChannelId = null;
        }
        return next;
      }),
    setActiveServer: (serverId) =>
      set((state) => {
        // Coming back to the server on screen keeps the channel the user was in.
        if (state.activeServerId === serverId) return state;
        const first = serverId ? firstTextChannelId(state, serverId) : null;
        return { activeServerId: serverId, activeChannelId: first, activeTextChannelId: first };
      }),

    setCategories: (serverId, categories) =>
      set((state) => ({ categories: withEntry(state.categories, serverId, categories) })),
    addCategory: (serverId, category) =>
      set((state) => ({
        categories: { ...state.categories, [serverId]: [...(state.categories[serverId] ?? []), category] },
      })),
    setChannels: (serverId, channels) => set((state) => ({ channels: withEntry(state.channels, serverId, channels) })),
    addChannel: (serverId, channel) =>
      set((state) => ({ channels: { ...state.channels, [serverId]: [...(state.channels[serverId] ?? []), channel] } })),
    setLayout: (serverId, categories, channels) =>
      set((state) => ({
        categories: withEntry(state.categories, serverId, categories),
        channels: withEntry(state.channels, serverId, channels),
      })),
    setMembers: (serverId, members) => set((state) => ({ members: withEntry(state.members, serverId, members) })),
    setMemberDirectory: (serverId, page) =>
      set((state) => ({
        memberDirectory: { ...state.memberDirectory, [serverId]: page.members },
        memberDirectoryState: {
          ...state.memberDirectoryState,
          [serverId]: { nextCursor: page.nextCursor ?? null, loading: false },
        },
      })),
    appendMemberDirectoryPage: (serverId, page) =>
      set((state) => ({
        memberDirectory: {
          ...state.memberDirectory,
          [serverId]: mergeMembersById(state.memberDirectory[serverId] ?? [], page.members),
        },
        memberDirectoryState: {
          ...state.memberDirectoryState,
          [serverId]: { nextCursor: page.nextCursor ?? null, loading: false },
        },
      })),
    setMemberDirectoryLoading: (serverId, loading) =>
      set((state) => {
        const current = state.memberDirectoryState[serverId] ?? { nextCursor: null, loading: false };
        return current.loading === loading
          ? state
          : { memberDirectoryState: { ...state.memberDirectoryState, [serverId]: { ...current, loading } } };
      }),
    setRoles: (serverId, roles) => set((state) => ({ roles: withEntry(state.roles, serverId, roles) })),
    setCommands: (serverId, commands) => set((state) => ({ commands: withEntry(state.commands, serverId, commands) })),
    applyStructure: ({ server, categories, channels, members, directoryPage, roles, commands }) =>
      set((state) => {
        const id = server.id;
        return {
          servers: withServerReplaced(state.servers, server) ?? state.servers,
          categories: { ...state.categories, [id]: categories },
          channels: { ...state.channels, [id]: channels },
          members: { ...state.members, [id]: members },
          memberDirectory: { ...state.memberDirectory, [id]: directoryPage.members },
          memberDirectoryState: {
            ...state.memberDirectoryState,
            [id]: { nextCursor: directoryPage.nextCursor ?? null, loading: false },
          },
          roles: { ...state.roles, [id]: roles },
          commands: { ...state.commands, [id]: commands },
        };
      }),

    setActiveChannel: (channelId) =>
      set((state) => (state.activeChannelId === channelId ? state : { activeChannelId: channelId })),
    setActiveTextChannel: (channelId) =>
      set((state) => (state.activeTextChannelId === channelId ? state : { activeTextChannelId: channelId })),

    updateMemberStatus: (userId, status) => set((state) => patchMembers(state, null, userId, field('status', status))),
    updateMemberProfile: (userId, patch) =>
      set((state) =>
        patchMembers(state, null, userId, (member) => ({
          ...member,
          displayName: patch.displayName,
          avatarUrl: patch.avatarUrl ?? null,
          ...(patch.username ? { username: patch.username } : {}),
        })),
      ),
    updateMemberMute: (serverId, userId, isMuted) =>
      set((state) => patchMembers(state, serverId, userId, field('isMuted', isMuted))),
    updateMemberTextMute: (serverId, userId, isTextMuted) =>
      set((state) => patchMembers(state, serverId, userId, field('isTextMuted', isTextMuted))),
    updateMemberTimeout: (serverId, userId, timedOutUntil) =>
      set((state) => patchMembers(state, serverId, userId, field('timedOutUntil', timedOutUntil))),
    updateMemberRoles: (serverId, userId, roleIds) =>
      set((state) => patchMembers(state, serverId, userId, (member) => ({ ...member, roleIds }))),
    updateMemberMentionsEnabled: (serverId, userId, mentionsEnabled) =>
      set((state) => patchMembers(state, serverId, userId, field('mentionsEnabled', mentionsEnabled))),

    reset: () => set(initialState()),
  }));
}

/** The session's one server store. */
export const useServerStore = createServerStore();
