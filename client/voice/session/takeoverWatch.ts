// After the service ended the user's session, whether the account turns up in another room within
// a short while: another window or device of the same account joined elsewhere and took over.
// Room lists come from the hub, so this needs no media room of its own.
import type { RoomLists, VoiceState } from '../voiceStore';
import type { SessionContext } from './sessionContext';

const TAKEOVER_WINDOW_MS = 5000;

function roomsListing(state: Pick<VoiceState, 'channelParticipants' | 'conversationParticipants'>, userId: string): Set<string> {
  const found = new Set<string>();
  const collect = (kind: string, lists: RoomLists) => {
    for (const [roomId, list] of Object.entries(lists)) {
      if (list.some((person) => person.userId === userId)) found.add(`${kind}:${roomId}`);
    }
  };
  collect('channel', state.channelParticipants);
  collect('conversation', state.conversationParticipants);
  return found;
}

/** Calls `outcome(true)` when the user appears in a room that did not list them, else `outcome(false)` after the window. */
export function watchForTakeover(context: SessionContext, userId: string, outcome: (takenOver: boolean) => void): void {
  const { deps, store } = context;
  // Rooms that list the user now still show the ended session until the hub says it left.
  const stale = roomsListing(store(), userId);
  let settled = false;
  const settle = (takenOver: boolean) => {
    if (settled) return;
    settled = true;
    unsubscribe();
    clearTimeout(timer);
    outcome(takenOver);
  };
  const unsubscribe = deps.store.subscribe((state) => {
    if (state.activeScope !== null) return settle(false);
    const listed = roomsListing(state, userId);
    for (const room of stale) if (!listed.has(room)) stale.delete(room);
    for (const room of listed) if (!stale.has(room)) return settle(true);
  });
  const timer = setTimeout(() => settle(false), TAKEOVER_WINDOW_MS);
}
