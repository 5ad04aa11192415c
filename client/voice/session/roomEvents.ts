// What the media room reports while the session is in it: people arriving and leaving, their
// tracks (whose publication and mute state say whether their microphone is open), speaking, the
// link quality and the line's own recovery, the user's publish rights, and the end of the room
// with its reason. Events of a room the session has left change nothing.
import {
  RoomEvent,
  Track,
  type DisconnectReason,
  type Participant,
  type RemoteParticipant,
  type Room,
  type TrackPublication,
} from 'livekit-client';
import { mapConnectionQuality } from './connectionQuality';
import { isMicrophoneAudio, type ParticipantRecords } from './participantRecords';
import type { PublishRights } from './publishRights';
import type { RemoteAudio } from './remoteAudio';
import type { ScreenShareControl } from './screenShareControl';
import type { SessionContext } from './sessionContext';

const isScreenSource = (publication: TrackPublication) =>
  publication.source === Track.Source.ScreenShare || publication.source === Track.Source.ScreenShareAudio;

export interface RoomEventsDeps {
  participants: ParticipantRecords;
  audio: RemoteAudio;
  screenShare: ScreenShareControl;
  rights: PublishRights;
  /** The room ended without a leave (network loss, the server closing it, another window). */
  ended(room: Room, reason: DisconnectReason | undefined): void;
}

export function createRoomEvents(context: SessionContext, { participants, audio, screenShare, rights, ended }: RoomEventsDeps) {
  const { store, rooms } = context;
  const { playback } = audio;

  const addRemote = (participant: RemoteParticipant) => {
    store().addParticipant(participants.participantFrom(participant));
    participants.watchParticipant(participant);
    participants.updateFlags(participant);
    audio.attach(participant);
  };

  /** A microphone publication appeared, went or changed: the person's flags follow it. */
  const microphoneChanged = (room: Room, publication: TrackPublication, participant: Participant) => {
    if (room === rooms.current && isMicrophoneAudio(publication)) participants.updateFlags(participant);
  };

  const subscribe = (room: Room) => {
    const lineState = (state: 'open' | 'reconnecting') => {
      if (room !== rooms.current) return;
      store().setLineState(state);
      // Nobody is heard while the line is down: no one shows as speaking.
      if (state === 'reconnecting') {
        for (const person of store().participants) {
          if (person.isSpeaking && person.userId !== room.localParticipant.identity) {
            store().updateParticipant(person.userId, { isSpeaking: false });
          }
        }
      }
    };
    room
      .on(RoomEvent.SignalReconnecting, () => lineState('reconnecting'))
      .on(RoomEvent.Reconnecting, () => lineState('reconnecting'))
      .on(RoomEvent.Reconnected, () => {
        lineState('open');
        if (room !== rooms.current) return;
        participants.updateFlags(room.localParticipant);
        room.remoteParticipants.forEach(participants.updateFlags);
      })
      .on(RoomEvent.ParticipantConnected, (participant) => {
        if (room !== rooms.current) return;
        addRemote(participant);
        screenShare.refresh(room);
      })
      .on(RoomEvent.ParticipantDisconnected, (participant) => {
        if (room !== rooms.current) return;
        audio.detach(participant);
        store().removeParticipant(participant.identity);
        screenShare.refresh(room);
      })
      .on(RoomEvent.LocalTrackPublished, (publication) => {
        if (room === rooms.current && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.LocalTrackUnpublished, (publication) => {
        if (room === rooms.current && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.TrackPublished, (publication, participant) => {
        microphoneChanged(room, publication, participant);
        if (room === rooms.current && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.TrackUnpublished, (publication, participant) => {
        microphoneChanged(room, publication, participant);
        if (room === rooms.current && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.ActiveSpeakersChanged, (speakers) => {
        if (room !== rooms.current) return;
        const speaking = new Set(speakers.map((speaker) => speaker.identity));
        for (const person of store().participants) {
          const isSpeaking = speaking.has(person.userId);
          if (person.isSpeaking !== isSpeaking) store().updateParticipant(person.userId, { isSpeaking });
        }
      })
      .on(RoomEvent.TrackMuted, (publication, participant) => microphoneChanged(room, publication, participant))
      .on(RoomEvent.TrackUnmuted, (publication, participant) => microphoneChanged(room, publication, participant))
      .on(RoomEvent.TrackSubscribed, (track, publication, participant) => {
        if (room !== rooms.current) return;
        microphoneChanged(room, publication, participant);
        if (isScreenSource(publication)) screenShare.refresh(room);
        if (track.kind !== Track.Kind.Audio || store().isDeafened) return;
        if (publication.source === Track.Source.Microphone) playback.attach(participant, 'microphone');
        if (publication.source === Track.Source.ScreenShareAudio) playback.attach(participant, 'screenShareAudio');
      })
      .on(RoomEvent.TrackUnsubscribed, (track, publication, participant) => {
        if (room !== rooms.current) return;
        if (track.kind === Track.Kind.Audio) {
          if (publication.source === Track.Source.Microphone) playback.detach(participant, 'microphone');
          if (publication.source === Track.Source.ScreenShareAudio) playback.detach(participant, 'screenShareAudio');
        }
        if (isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.ConnectionQualityChanged, (quality, participant) => {
        if (room === rooms.current && participant.identity === room.localParticipant.identity) {
          store().setConnectionQuality(mapConnectionQuality(quality));
        }
      })
      .on(RoomEvent.ParticipantPermissionsChanged, (_previous, participant) => {
        if (participant.identity === room.localParticipant.identity) rights.changed(room);
      })
      .on(RoomEvent.Disconnected, (reason) => ended(room, reason));
  };

  return { subscribe, addRemote };
}

export type RoomEvents = ReturnType<typeof createRoomEvents>;
