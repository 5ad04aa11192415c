// The people of the room as the store lists them: a record made from a media participant, and its
// muted and speaking flags kept up to date.
import { ParticipantEvent, Track, type Participant, type Room, type TrackPublication } from 'livekit-client';
import type { VoiceParticipant } from '../../account/records/voiceParticipant';
import type { SessionContext } from './sessionContext';

export const isMicrophoneAudio = (publication: TrackPublication) =>
  publication.kind === Track.Kind.Audio && publication.source === Track.Source.Microphone;

export function createParticipantRecords(context: SessionContext) {
  const { deps, store } = context;

  const participantFrom = (participant: Participant): VoiceParticipant => {
    const state = store();
    const known =
      state.participants.find((p) => p.userId === participant.identity) ??
      (state.activeChannelId ? state.channelParticipants[state.activeChannelId] : undefined)?.find(
        (p) => p.userId === participant.identity,
      ) ??
      (state.activeConversationId ? state.conversationParticipants[state.activeConversationId] : undefined)?.find(
        (p) => p.userId === participant.identity,
      );
    const user = deps.currentUser();
    return {
      userId: participant.identity,
      displayName: participant.name || participant.identity,
      avatarUrl: known?.avatarUrl ?? (user && user.id === participant.identity ? user.avatarUrl : null),
      isMuted: !participant.isMicrophoneEnabled,
      isSpeaking: participant.isSpeaking,
      isScreenSharing: false,
      screenShareLabel: null,
    };
  };

  const updateFlags = (participant: Participant) =>
    store().updateParticipant(participant.identity, {
      isMuted: !participant.isMicrophoneEnabled,
      isSpeaking: participant.isSpeaking,
    });

  return {
    participantFrom,
    updateFlags,
    /** The user's own record shows a closed, silent microphone. */
    setLocalRecordMuted: (room: Room | null) => {
      const identity = room?.localParticipant.identity ?? deps.currentUser()?.id;
      if (identity) store().updateParticipant(identity, { isMuted: true, isSpeaking: false });
    },
    watchParticipant: (participant: Participant) => {
      participant.on(ParticipantEvent.IsSpeakingChanged, () => updateFlags(participant));
      participant.on(ParticipantEvent.TrackMuted, (publication) => {
        if (isMicrophoneAudio(publication)) updateFlags(participant);
      });
      participant.on(ParticipantEvent.TrackUnmuted, (publication) => {
        if (isMicrophoneAudio(publication)) updateFlags(participant);
      });
    },
  };
}

export type ParticipantRecords = ReturnType<typeof createParticipantRecords>;
