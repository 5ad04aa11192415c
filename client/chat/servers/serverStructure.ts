// Loading a server's structure and keeping the channel selection valid afterwards. The structure
// arrives through the account layer's snapshot load, which hands its parts to these stores.
import type { StoreApi } from 'zustand';
import type { SnapshotTargets } from '../../account/api';
import type { ReadStateStore } from '../messages/readStateStore';
import type { Channel } from './serverRecords';
import { firstTextChannelId, type ServerStore } from './serverStore';

export interface ChannelSelection {
  activeChannelId: string | null;
  activeTextChannelId: string | null;
}

/**
 * After a reload: a text channel that is gone gives way to the first text channel; so does an
 * active channel (text or voice) that is gone.
 */
export function reconcileSelection(
  selection: ChannelSelection,
  channels: readonly Channel[],
  firstTextChannel: string | null,
): ChannelSelection {
  const ids = new Set(channels.map((channel) => channel.id));
  const textIds = new Set(channels.filter((channel) => channel.type === 'text').map((channel) => channel.id));
  return {
    activeTextChannelId:
      selection.activeTextChannelId !== null && textIds.has(selection.activeTextChannelId)
        ? selection.activeTextChannelId
        : firstTextChannel,
    activeChannelId:
      selection.activeChannelId !== null && ids.has(selection.activeChannelId)
        ? selection.activeChannelId
        : firstTextChannel,
  };
}

/** Applies the reconcile rule to the store, for the server on screen only. */
export function reconcileActiveChannels(servers: StoreApi<ServerStore>, serverId: string): void {
  const state = servers.getState();
  // A load for a server the user has since left must not move the selection of the one on screen.
  if (state.activeServerId !== serverId) return;
  const next = reconcileSelection(state, state.channels[serverId] ?? [], firstTextChannelId(state, serverId));
  state.setActiveTextChannel(next.activeTextChannelId);
  state.setActiveChannel(next.activeChannelId);
}

export interface StructureDeps {
  servers: StoreApi<ServerStore>;
  /** The account layer's snapshot load; rejects when any part fails, changing nothing. */
  loadServerSnapshot(serverId: string): Promise<Channel[]>;
}

/** Reloads a server and reconciles the selection (hub refreshes and opening a server). */
export async function refreshServer(serverId: string, deps: StructureDeps): Promise<void> {
  await deps.loadServerSnapshot(serverId);
  reconcileActiveChannels(deps.servers, serverId);
}

/** Where the snapshot load delivers its parts: the server store and the read-state store. */
export function chatSnapshotTargets(
  servers: StoreApi<ServerStore>,
  readState: StoreApi<ReadStateStore>,
): Pick<SnapshotTargets, 'applyServerSnapshot' | 'applyChannelReadStates'> {
  return {
    applyServerSnapshot: (snapshot) => servers.getState().applyStructure(snapshot),
    applyChannelReadStates: (_serverId, states) =>
      readState.getState().setServerSnapshots(
        states.map((state) => state.channelId),
        states,
      ),
  };
}
