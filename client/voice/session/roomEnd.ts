// The end of a room that was not a leave, by its reason: a lost line stays shown in its room and
// is rejoined by the line recovery; a room another window of the same account took over ends with
// a notice and without the resume record; a removal by the service says whether the account went
// elsewhere or is simply out; any other end keeps the resume record, so a reload rejoins. No leave
// call is sent: the roster is the media server's.
import { DisconnectReason, type Room } from 'livekit-client';
import type { LineRecovery } from './lineRecovery';
import { roomEnding } from './lineRules';
import type { LocalSpeaking } from './localSpeaking';
import type { MicrophonePublication } from './microphonePublication';
import type { MicrophoneSync } from './microphoneSync';
import type { RemoteAudio } from './remoteAudio';
import { removeVoiceResumeRecord } from './resumeRecord';
import type { SessionContext } from './sessionContext';
import { watchForTakeover } from './takeoverWatch';

export interface RoomEndDeps {
  audio: RemoteAudio;
  sync: MicrophoneSync;
  publication: MicrophonePublication;
  speaking: LocalSpeaking;
  recovery: () => LineRecovery;
}

export function createRoomEnd(context: SessionContext, { audio, sync, publication, speaking, recovery }: RoomEndDeps) {
  const { deps, store, rooms } = context;

  const replaced = () => {
    // The other window holds the room now; a reload of this one must not take it back.
    removeVoiceResumeRecord();
    deps.notices.info(deps.translate('voice.line.joinedElsewhere'));
  };

  const endOfRoom = (room: Room, reason?: DisconnectReason) => {
    if (room !== rooms.current || room === rooms.joining) return;
    const ending = roomEnding(reason);
    const { activeScope, activeChannelId, activeConversationId, manualMutePreference, isDeafened } = store();
    speaking.stop();
    audio.playback.removeAll(room.remoteParticipants.values());
    void publication.teardown(room, false);
    sync.resetFlags();
    rooms.current = null;
    const id = activeScope === 'channel' ? activeChannelId : activeConversationId;
    if (ending === 'lost' && activeScope && id) {
      // The session stays shown in its room, reconnecting, until the rejoin succeeds or gives up.
      store().setRoom(null);
      store().setScreenShares([]);
      store().setConnectionQuality('lost');
      store().setLineState('rejoining');
      recovery().start(activeScope, id, { manualMutePreference, isDeafened });
      return;
    }
    store().resetConnection();
    if (ending === 'replaced') return replaced();
    const userId = deps.currentUser()?.id;
    if (reason === DisconnectReason.PARTICIPANT_REMOVED && userId) {
      // The service ends the older session when the account joins another room elsewhere, and
      // when access is lost: which one it was shows in the rooms' lists soon after.
      watchForTakeover(context, userId, (takenOver) => {
        if (takenOver) replaced();
        else deps.notices.info(deps.translate('voice.line.removed'));
      });
    }
  };

  return { endOfRoom };
}

export type RoomEnd = ReturnType<typeof createRoomEnd>;
