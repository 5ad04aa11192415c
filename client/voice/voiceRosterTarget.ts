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
    addParticipant: (participant) => state().addParticipant(participant),
    removeParticipant: (userId) => state().removeParticipant(userId),
    updateUserProfile: (userId, patch) => state().updateUserProfile(userId, patch),
  };
}
