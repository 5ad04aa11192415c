// What the media room reports while the session is in it: people arriving and leaving, their
// tracks, speaking, the link quality, the user's publish rights, and the end of the room. Events
// of a room the session has left change nothing.
import { RoomEvent, Track, type RemoteParticipant, type Room, type TrackPublication } from 'livekit-client';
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
  /** The room ended without a leave (network loss, the server closing it). */
  ended(room: Room): void;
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

  const subscribe = (room: Room) => {
    room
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
      .on(RoomEvent.TrackPublished, (publication) => {
        if (room === rooms.current && isScreenSource(publication)) screenShare.refresh(room);
      })
      .on(RoomEvent.TrackUnpublished, (publication) => {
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
      .on(RoomEvent.TrackMuted, (publication, participant) => {
        if (room === rooms.current && isMicrophoneAudio(publication)) participants.updateFlags(participant);
      })
      .on(RoomEvent.TrackUnmuted, (publication, participant) => {
        if (room === rooms.current && isMicrophoneAudio(publication)) participants.updateFlags(participant);
      })
      .on(RoomEvent.TrackSubscribed, (track, publication, participant) => {
        if (room !== rooms.current) return;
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
      .on(RoomEvent.Disconnected, () => ended(room));
  };

  return { subscribe, addRemote };
}

export type RoomEvents = ReturnType<typeof createRoomEvents>;
