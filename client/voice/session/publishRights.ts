// What the media server lets the user publish, followed during the call: a narrowed screen right
// ends the share, a withdrawn speak right drops the capture, a new grant publishes again.
import { Track, type Participant, type Room } from 'livekit-client';
import type { MicrophonePublication } from './microphonePublication';
import type { ParticipantRecords } from './participantRecords';
import type { ScreenShareControl } from './screenShareControl';
import type { SessionContext } from './sessionContext';

/** Publishing covers the screen when it covers every source or names the screen. */
function mayPublishScreen(permissions: Participant['permissions']): boolean {
  if (permissions?.canPublish === false) return false;
  const sources = permissions?.canPublishSources ?? [];
  return (
    sources.length === 0 || sources.map((source) => Track.sourceFromProto(source)).includes(Track.Source.ScreenShare)
  );
}

export interface PublishRightsDeps {
  screenShare: ScreenShareControl;
  publication: MicrophonePublication;
  participants: ParticipantRecords;
}

export function createPublishRights(
  context: SessionContext,
  { screenShare, publication, participants }: PublishRightsDeps,
) {
  const { deps, store, rooms } = context;
  // What the join answer allowed; the media server's rights may narrow it during the session.
  let grantedScreenShare = false;

  /** The media server narrowed or widened the screen sources: follow it, ending a share it no longer allows. */
  const followScreenRights = (room: Room) => {
    const allowed = mayPublishScreen(room.localParticipant.permissions);
    const state = store();
    // Widening never grants more than the join answer did.
    const canShareScreen = allowed && (state.canShareScreen || grantedScreenShare);
    if (canShareScreen === state.canShareScreen) return;
    state.setSessionPublishCapabilities({ canPublishMicrophone: state.canPublishMicrophone, canShareScreen });
    if (!canShareScreen && room.localParticipant.getTrackPublication(Track.Source.ScreenShare)) {
      void screenShare.stop(true);
      deps.notices.info(deps.translate('voice.screenShare.notAllowed'));
    }
  };

  return {
    /** The join answer's screen right, the most the session may ever share. */
    granted: (canShareScreen: boolean) => void (grantedScreenShare = canShareScreen),
    changed: (room: Room) => {
      if (room !== rooms.current) return;
      followScreenRights(room);
      const permissions = room.localParticipant.permissions;
      const canPublish = permissions?.canPublish !== false;
      const state = store();
      if (canPublish === state.canPublishMicrophone) return;
      state.setSessionPublishCapabilities({
        canPublishMicrophone: canPublish,
        canShareScreen: store().canShareScreen && canPublish,
      });
      if (!canPublish) {
        // The media server has already stopped forwarding; drop the capture and say why.
        void publication.teardown(room, true);
        store().setMuted(true);
        participants.setLocalRecordMuted(room);
        deps.notices.info(deps.translate('voice.service.noSpeakPermission'));
        return;
      }
      store().setMuted(context.serverMuted());
      void publication.start(room, true);
    },
  };
}

export type PublishRights = ReturnType<typeof createPublishRights>;
