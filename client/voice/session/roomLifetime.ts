// Joining and leaving rooms. Joins run one after another: a join for another room leaves the
// current one first. A join that fails, or a media server that does not answer in time, ends in
// the failure toast with the room, the resume record and "Connecting..." cleared. A rejoin of a
// lost line (the line recovery's quiet attempt) fails without a toast and keeps the session shown
// as reconnecting. An end of the room that was not a leave is roomEnd's.
import { ConnectionState, type Room } from 'livekit-client';
import { voiceParticipantFromRecord } from '../../account/records/voiceParticipant';
import type { VoiceScope } from '../voiceStore';
import { mapConnectionQuality } from './connectionQuality';
import type { LineRecovery } from './lineRecovery';
import type { LocalSpeaking } from './localSpeaking';
import type { MicrophonePublication } from './microphonePublication';
import type { MicrophoneSync } from './microphoneSync';
import type { ParticipantRecords } from './participantRecords';
import type { PublishRights } from './publishRights';
import type { RemoteAudio } from './remoteAudio';
import { removeVoiceResumeRecord, writeVoiceResumeRecord } from './resumeRecord';
import type { RoomEnd } from './roomEnd';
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
  recovery: () => LineRecovery;
  end: RoomEnd;
}

/** A join the user asked for, or a quiet rejoin of a lost line (no toasts, the session stays shown). */
export type JoinMode = 'user' | 'rejoin';

export function createRoomLifetime(context: SessionContext, parts: RoomLifetimeDeps) {
  const { deps, store, rooms } = context;
  const { participants, audio, sync, publication, speaking, screenShare, rights, events, recovery, end } = parts;
  let joinQueue: Promise<void> = Promise.resolve();

  /** Disconnects, waiting a bounded time; local state is reset whatever the room does. */
  const disconnectRoom = async (room: Room) => {
    try {
      await withTimeout(room.disconnect(), DISCONNECT_WAIT_MS, 'media room disconnect');
    } catch {
      // Ignored: the session is over either way.
    }
  };

  const leave = async (): Promise<void> => {
    recovery().stop();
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

  /** Joins the room; true when the session is in it at the end. */
  const runJoin = async (scope: VoiceScope, id: string, mode: JoinMode): Promise<boolean> => {
    const state = store();
    const activeId = scope === 'channel' ? state.activeChannelId : state.activeConversationId;
    const sameRoom = state.activeScope === scope && activeId === id;
    const rejoining = state.lineState === 'rejoining';
    if (mode === 'rejoin' && !(rejoining && sameRoom)) return false;
    if (mode === 'user') {
      if (sameRoom && !rejoining) return true;
      // The user's own join takes over from the quiet attempts.
      recovery().stop();
    }
    if (rooms.current || (rejoining && !sameRoom)) await leave();

    if (mode === 'user') store().setConnecting(true);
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
      if (room !== rooms.current) return false;
      store().setLineState('open');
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
        await publication.start(room, mode === 'user');
      } else {
        store().setMuted(true);
        participants.setLocalRecordMuted(room);
        // Said once, at the user's own join, not again at each rejoin.
        if (mode === 'user') deps.notices.info(deps.translate('voice.service.joinNoSpeak'));
      }
      if (room !== rooms.current) return false;
      room.remoteParticipants.forEach(events.addRemote);
      screenShare.refresh(room);
      rooms.joining = null;
      // The room may have ended while the join was still busy with the microphone.
      if (room.state === ConnectionState.Disconnected) end.endOfRoom(room);
      return true;
    } catch (error) {
      rooms.joining = null;
      deps.warn(mode === 'user' ? '[voice] join failed' : '[voice] rejoin attempt failed', error);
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
        if (mode === 'rejoin') {
          // Still shown in the room, reconnecting: the recovery tries again.
          store().setRoom(null);
          store().setLineState('rejoining');
          store().setConnectionQuality('lost');
        } else {
          removeVoiceResumeRecord();
          deps.notices.error(deps.translate(FAILURE_KEY[scope]));
          store().resetConnection();
        }
      }
      return false;
    } finally {
      if (rooms.joining === room) rooms.joining = null;
      if (mode === 'user') store().setConnecting(false);
    }
  };

  const queued = (scope: VoiceScope, id: string, mode: JoinMode): Promise<boolean> => {
    const next = joinQueue.then(() => runJoin(scope, id, mode));
    joinQueue = next.then(
      () => undefined,
      () => undefined,
    );
    return next;
  };

  return {
    join: async (scope: VoiceScope, id: string): Promise<void> => {
      await queued(scope, id, 'user');
    },
    rejoin: (scope: VoiceScope, id: string) => queued(scope, id, 'rejoin'),
    leave,
  };
}
