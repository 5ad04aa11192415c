// What every part of one voice session shares: its dependencies, the store, the room in use and the
// one whose join is still running, and the server the active room belongs to.
import type { Room } from 'livekit-client';
import type { VoiceStore } from '../voiceStore';
import type { VoiceSessionDeps } from './sessionDeps';

export interface SessionRooms {
  /** The room the session is in, from the start of its join to its leave or end. */
  current: Room | null;
  /** The room whose join is still running: its own failure path cleans up, not its end event. */
  joining: Room | null;
}

export interface SessionContext {
  deps: VoiceSessionDeps;
  store(): VoiceStore;
  rooms: SessionRooms;
  activeServerId(): string | null;
  /** The user is server-muted in the server of the active room. */
  serverMuted(): boolean;
}

export function createSessionContext(deps: VoiceSessionDeps): SessionContext {
  const store = () => deps.store.getState();
  const activeServerId = () => {
    const { activeScope, activeChannelId } = store();
    return activeScope === 'channel' && activeChannelId !== null ? deps.serverOfChannel(activeChannelId) : null;
  };
  return {
    deps,
    store,
    rooms: { current: null, joining: null },
    activeServerId,
    serverMuted: () => {
      const serverId = activeServerId();
      return serverId !== null && deps.isServerMuted(serverId);
    },
  };
}
