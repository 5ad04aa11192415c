// The voice roster hub events see before the voice area registers its store: no room is active,
// and roster changes go nowhere.
import type { VoiceRosterTarget } from '../events/hubEventTargets';

const nothing = () => undefined;

export const idleVoiceRoster: VoiceRosterTarget = {
  activeScope: () => null,
  activeChannelId: () => null,
  activeConversationId: () => null,
  upsertChannelParticipant: nothing,
  removeChannelParticipant: nothing,
  upsertConversationParticipant: nothing,
  removeConversationParticipant: nothing,
  addParticipant: nothing,
  removeParticipant: nothing,
  updateUserProfile: nothing,
};
