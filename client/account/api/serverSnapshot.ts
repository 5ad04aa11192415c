// Loading everything about one server at once. Either every read succeeds and all of it is applied,
// or nothing changes. The stores that receive it plug in through `registerSnapshotTargets`.
import type {
  BotCommand,
  Channel,
  ChannelCategory,
  ChannelReadState,
  MemberDirectoryPage,
  Role,
  Server,
  ServerMember,
  VoiceParticipantRecord,
} from '../records/community';
import { normalizeReadState } from '../records/community';
import { serverApi } from './serverApi';

export interface ServerSnapshot {
  server: Server;
  categories: ChannelCategory[];
  channels: Channel[];
  members: ServerMember[];
  directoryPage: MemberDirectoryPage;
  roles: Role[];
  commands: BotCommand[];
}

export interface SnapshotTargets {
  /** Server store: replace the server record, then its categories, channels, members, roles, commands. */
  applyServerSnapshot(snapshot: ServerSnapshot): void;
  /** Read-state store: the states of the server's text channels (missing ones count 0). */
  applyChannelReadStates(serverId: string, states: ChannelReadState[]): void;
  /** Voice store: the participants of each voice channel (missing ones are empty). */
  applyVoiceParticipants(serverId: string, participantsByChannel: Record<string, VoiceParticipantRecord[]>): void;
}

const noTargets: SnapshotTargets = {
  applyServerSnapshot: () => {},
  applyChannelReadStates: () => {},
  applyVoiceParticipants: () => {},
};

let targets: SnapshotTargets = noTargets;

export function registerSnapshotTargets(next: Partial<SnapshotTargets>): void {
  targets = { ...targets, ...next };
}

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/** Read states for every text channel; channels the service did not mention start at zero. */
export function readStatesForTextChannels(
  channels: readonly Channel[],
  states: readonly ChannelReadState[],
): ChannelReadState[] {
  const byChannel = new Map(states.map((state) => [state.channelId, state]));
  return channels
    .filter((channel) => channel.type === 'text')
    .map((channel) => normalizeReadState(byChannel.get(channel.id) ?? { channelId: channel.id, unreadCount: 0 }));
}

export function participantsForVoiceChannels(
  channels: readonly Channel[],
  voiceState: readonly { channelId: string; participants: VoiceParticipantRecord[] }[],
): Record<string, VoiceParticipantRecord[]> {
  const byChannel = new Map(
    voiceState.map((entry) => [entry.channelId, list<VoiceParticipantRecord>(entry.participants)]),
  );
  const result: Record<string, VoiceParticipantRecord[]> = {};
  for (const channel of channels) if (channel.type === 'voice') result[channel.id] = byChannel.get(channel.id) ?? [];
  return result;
}

export async function loadServerSnapshot(serverId: string): Promise<Channel[]> {
  const [server, categories, channels, members, directoryPage, readStates, roles, commands, voiceState] =
    await Promise.all([
      serverApi.getServer(serverId),
      serverApi.getChannelCategories(serverId),
      serverApi.getChannels(serverId),
      serverApi.getMembers(serverId),
      serverApi.getMemberDirectoryPage(serverId),
      serverApi.getChannelReadStates(serverId),
      serverApi.getRoles(serverId),
      serverApi.getCommands(serverId),
      serverApi.getVoiceState(serverId),
    ]);
  const channelList = list<Channel>(channels);
  targets.applyServerSnapshot({
    server,
    categories: list(categories),
    channels: channelList,
    members: list(members),
    directoryPage: { members: list(directoryPage?.members), nextCursor: directoryPage?.nextCursor ?? null },
    roles: list(roles),
    commands: list(commands),
  });
  targets.applyChannelReadStates(serverId, readStatesForTextChannels(channelList, list(readStates)));
  targets.applyVoiceParticipants(serverId, participantsForVoiceChannels(channelList, list(voiceState)));
  return channelList;
}
