// The server store as hub events see it: refreshes reload the structure and keep the selection
// valid; member changes fan out to every list of that member.
import type { StoreApi } from 'zustand';
import type { ServersTarget } from '../../realtime';
import type { StructureDeps } from './serverStructure';
import type { ServerStore } from './serverStore';

export function serversHubTarget(deps: StructureDeps): ServersTarget {
  const store: StoreApi<ServerStore> = deps.servers;
  const state = () => store.getState();
  return {
    activeServerId: () => state().activeServerId,
    activeChannelId: () => state().activeChannelId,
    activeTextChannelId: () => state().activeTextChannelId,
    channelsOf: (serverId) => state().channels[serverId] ?? [],
    selectChannel: (channelId) => state().setActiveChannel(channelId),
    selectTextChannel: (channelId) => state().setActiveTextChannel(channelId),
    // The hub handler settles the selection itself after the reload.
    reloadServer: async (serverId) => {
      await deps.loadServerSnapshot(serverId);
    },
    updateMemberStatus: (userId, status) => state().updateMemberStatus(userId, status),
    updateMemberProfile: (userId, patch) => state().updateMemberProfile(userId, patch),
    updateMemberMute: (serverId, userId, isMuted) => state().updateMemberMute(serverId, userId, isMuted),
    updateMemberTextMute: (serverId, userId, isTextMuted) =>
      state().updateMemberTextMute(serverId, userId, isTextMuted),
    updateMemberTimeout: (serverId, userId, timedOutUntil) =>
      state().updateMemberTimeout(serverId, userId, timedOutUntil),
    serverName: (serverId) => state().servers.find((server) => server.id === serverId)?.name ?? null,
    removeServer: (serverId) => state().removeServer(serverId),
  };
}
