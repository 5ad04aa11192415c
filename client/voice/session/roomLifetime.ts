// Joining and leaving rooms. Joins run one after another: a join for another room leaves the
// current one first. A join that fails, or a media server that does not answer in time, ends in
// the failure toast with the room, the resume record and "Connecting..." cleared; an end of the
// room that was not a leave keeps the resume record, so a reload rejoins.
import { ConnectionState, type Room } from 'livekit-client';
import { voiceParticipantFromRecord } from '../../account/records/voiceParticipant';
import type { VoiceScope } from '../voiceStore';
import { mapConnectionQuality } from './connectionQuality';
import type { LocalSpeaking } from './localSpeaking';
import type { MicrophonePublication } from './microphonePublication';
import type { MicrophoneSync } from './microphoneSync';
import type { ParticipantRecords } from './participantRecords';
import type { PublishRights } from './publishRights';
import type { RemoteAudio } from './remoteAudio';
import { removeVoiceResumeRecord, writeVoiceResumeRecord } from './resumeRecord';
import type { RoomEvents } from './roomEvents';
import type { ScreenShareControl } from './screenShareControl';
import type { SessionContext } from './sessionContext';
import { withTimeout } from './withTimeout';

const DISCONNECT_WAIT_MS = 3000;

const FAILURE_KEY: Record<VoiceScope, string> = {
  channel: 'voice.service.channelJoinFailed',
  conversation: 'voice.service.conversationJoinFailed',
};

export interface RoomLifetimeDeps {
  participants: ParticipantRecords;
  audio: RemoteAudio;
  sync: MicrophoneSync;
  publication: MicrophonePublication;
  speaking: LocalSpeaking;
  screenShare: ScreenShareControl;
  rights: PublishRights;
  events: RoomEvents;
}

export function createRoomLifetime(context: SessionContext, parts: RoomLifetimeDeps) {
  const { deps, store, rooms } = context;
  const { participants, audio, sync, publication, speaking, screenShare, rights, events } = parts;
  let joinQueue: Promise<void> = Promise.resolve();

  /** The room ended by itself: local state is reset, the resume record stays. */
  const endOfRoom = (room: Room) => {
    if (room !== rooms.current || room === rooms.joining) return;
    speaking.stop();
    audio.playback.removeAll(room.remoteParticipants.values());
    void publication.teardown(room, false);
    sync.resetFlags();
    store().resetConnection();
    rooms.current = null;
  };

  /** Disconnects, waiting a bounded time; local state is reset whatever the room does. */
  const disconnectRoom = async (room: Room) => {
    try {
      await withTimeout(room.disconnect(), DISCONNECT_WAIT_MS, 'media room disconnect');
    } catch {
      // Ignored: the session is over either way.
    }
  };

  const leave = async (): Promise<void> => {
    const { activeScope, activeChannelId, activeConversationId } = store();
    speaking.stop();
    const room = rooms.current;
    // Forget the room first: its own end event must not reset a session joined after this leave.
    if (room) await screenShare.stop(true);
    rooms.current = null;
    if (room) {
      audio.playback.removeAll(room.remoteParticipants.values());
      await publication.teardown(room, true);
      await disconnectRoom(room);
    } else {
      audio.playback.removeAll([]);
      await publication.teardown(null, true);
    }
    sync.resetFlags();
    removeVoiceResumeRecord();
    const id = activeScope === 'channel' ? activeChannelId : activeScope === 'conversation' ? activeConversationId : null;
    if (activeScope && id) void deps.api[activeScope].leave(id).catch(() => undefined);
    store().resetConnection();
  };

  const runJoin = async (scope: VoiceScope, id: string): Promise<void> => {
    const state = store();
    const activeId = scope === 'channel' ? state.activeChannelId : state.activeConversationId;
    if (state.activeScope === scope && activeId === id) return;
    if (rooms.current) await leave();

    store().setConnecting(true);
    store().setConnectionQuality('unknown');
    let room: Room | null = null;
    try {
      const grant = await deps.api[scope].join(id);
      room = deps.createRoom({ dynacast: true, webAudioMix: deps.webAudioMix });
      rooms.current = room;
      rooms.joining = room;
      store().setRoom(room);
      store().setSessionPublishCapabilities({
        canPublishMicrophone: grant.canPublishMicrophone,
        canShareScreen: grant.canShareScreen,
      });
      rights.granted(grant.canShareScreen);
      if (scope === 'channel') {
        store().setActiveChannel(id);
        store().setMuted(context.serverMuted());
      } else {
        store().setActiveConversation(id);
        store().setMuted(false);
      }
      if (!grant.canPublishMicrophone) store().setMuted(true);
      store().setParticipants((grant.participants ?? []).map(voiceParticipantFromRecord));
      events.subscribe(room);
      await withTimeout(room.connect(grant.url, grant.token), deps.connectTimeoutMs, 'media room connect');
      if (room !== rooms.current) return;
      writeVoiceResumeRecord({ scope, roomId: id, serverId: scope === 'channel' ? deps.serverOfChannel(id) : null });

      const local = room.localParticipant;
      store().addParticipant(participants.participantFrom(local));
      participants.watchParticipant(local);
      participants.updateFlags(local);
      store().setConnectionQuality(mapConnectionQuality(local.connectionQuality));
      screenShare.refresh(room);
      const outputDeviceId = deps.settings().outputDeviceId;
      if (outputDeviceId !== null) void audio.setOutputDevice(outputDeviceId);

      if (grant.canPublishMicrophone) {
        await publication.start(room, true);
      } else {
        store().setMuted(true);
        participants.setLocalRecordMuted(room);
        deps.notices.info(deps.translate('voice.service.joinNoSpeak'));
      }
      if (room !== rooms.current) return;
      room.remoteParticipants.forEach(events.addRemote);
      screenShare.refresh(room);
      rooms.joining = null;
      // The room may have ended while the join was still busy with the microphone.
      if (room.state === ConnectionState.Disconnected) endOfRoom(room);
    } catch (error) {
      rooms.joining = null;
      deps.warn('[voice] join failed', error);
      speaking.stop();
      const failedRoom = room;
      if (failedRoom === rooms.current || failedRoom === null) {
        rooms.current = null;
        if (failedRoom) audio.playback.removeAll(failedRoom.remoteParticipants.values());
        void publication.teardown(failedRoom, true);
        // A room stuck in its connect may never finish disconnecting: do not wait for it.
        if (failedRoom) void disconnectRoom(failedRoom);
        sync.resetFlags();
        void deps.api[scope].leave(id).catch(() => undefined);
        removeVoiceResumeRecord();
        deps.notices.error(deps.translate(FAILURE_KEY[scope]));
        store().resetConnection();
      }
    } finally {
      if (rooms.joining === room) rooms.joining = null;
      store().setConnecting(false);
    }
  };

  return {
    join: (scope: VoiceScope, id: string): Promise<void> => {
      const next = joinQueue.then(() => runJoin(scope, id));
      joinQueue = next.catch(() => undefined);
      return next;
    },
    leave,
    endOfRoom,
  };
}
