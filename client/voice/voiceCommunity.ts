// What voice reads of the community it runs in: the servers' channels and members, the server and
// text channel on screen, and putting a channel on screen. The chat area owns all of it; the client
// root hands its server store in through `installVoice`, so voice never imports chat. Until then
// voice sees an empty community.
import { createStore, useStore, type StoreApi } from 'zustand';
import type { Channel, ServerMember } from '../account/records';

export interface VoiceCommunityState {
  activeServerId: string | null;
  activeTextChannelId: string | null;
  channels: Readonly<Record<string, readonly Channel[] | undefined>>;
  members: Readonly<Record<string, readonly ServerMember[] | undefined>>;
  setActiveChannel(channelId: string | null): void;
}

export type VoiceCommunity = Pick<StoreApi<VoiceCommunityState>, 'getState' | 'getInitialState' | 'subscribe'>;

const emptyCommunity: VoiceCommunity = createStore<VoiceCommunityState>()(() => ({
  activeServerId: null,
  activeTextChannelId: null,
  channels: {},
  members: {},
  setActiveChannel: () => undefined,
}));

let community: VoiceCommunity = emptyCommunity;

export function connectVoiceCommunity(next: VoiceCommunity): void {
  community = next;
}

export const voiceCommunity = (): VoiceCommunityState => community.getState();

/** Subscribes a view to part of the community, as a store selector does. */
export function useVoiceCommunity<T>(selector: (state: VoiceCommunityState) => T): T {
  return useStore(community, selector);
}

/** The server a channel belongs to, among the servers whose structure is loaded. */
export function serverOfChannel(channelId: string): string | null {
  for (const [serverId, list] of Object.entries(voiceCommunity().channels)) {
    if (list?.some((channel) => channel.id === channelId)) return serverId;
  }
  return null;
}
