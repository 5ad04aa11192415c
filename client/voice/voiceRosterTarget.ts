// The voice store as hub roster events see it; `installVoice` registers it.
import { useVoiceStore } from './voiceStore';
import type { VoiceRosterTarget } from '../realtime';

export function voiceRosterTarget(store = useVoiceStore): VoiceRosterTarget {
  const state = () => store.getState();
  return {
    activeScope: () => state().activeScope,
    activeChannelId: () => state().activeChannelId,
    activeConversationId: () => state().activeConversationId,
    upsertChannelParticipant: (channelId, participant) => state().upsertChannelParticipant(channelId, participant),
    removeChannelParticipant: (channelId, userId) => state().removeChannelParticipant(channelId, userId),
    upsertConversationParticipant: (conversationId, participant) =>
      state().upsertConversationParticipant(conversationId, participant),
    removeConversationParticipant: (conversationId, userId) =>
      state().removeConversationParticipant(conversationId, userId),
    // The hub knows who is in the room, the media room how their microphone and share stand: a
    // person the live list already holds keeps those flags (a rejoin of a muted person must not
    // show them open).
    addParticipant: (participant) => {
      const live = state().participants.find((entry) => entry.userId === participant.userId);
      state().addParticipant(
        live
          ? {
              ...participant,
              isMuted: live.isMuted,
              isSpeaking: live.isSpeaking,
              isScreenSharing: live.isScreenSharing,
              screenShareLabel: live.screenShareLabel,
            }
          : participant,
      );
    },
    removeParticipant: (userId) => state().removeParticipant(userId),
    updateUserProfile: (userId, patch) => state().updateUserProfile(userId, patch),
  };
}
