// Room lists from service reads: a server snapshot's voice state and each conversation's call.
import {
  voiceParticipantFromRecord,
  type VoiceParticipant,
  type VoiceParticipantRecord,
} from '../account/records/voiceParticipant';
import { useVoiceStore } from './voiceStore';

function participantsOf(records: readonly VoiceParticipantRecord[] | undefined): VoiceParticipant[] {
  return (records ?? [])
    .filter((record) => typeof record?.userId === 'string' && record.userId !== '')
    .map(voiceParticipantFromRecord);
}

/** Every listed voice channel takes its list; channels of other servers keep theirs. */
export function applyChannelRosters(
  participantsByChannel: Readonly<Record<string, readonly VoiceParticipantRecord[]>>,
  store = useVoiceStore,
): void {
  const ids = Object.keys(participantsByChannel);
  const lists: Record<string, VoiceParticipant[]> = {};
  for (const id of ids) lists[id] = participantsOf(participantsByChannel[id]);
  store.getState().setChannelParticipantsSnapshot(ids, lists);
}

export function applyConversationRoster(
  conversationId: string,
  records: readonly VoiceParticipantRecord[],
  store = useVoiceStore,
): void {
  store.getState().setConversationParticipantsSnapshot([conversationId], { [conversationId]: participantsOf(records) });
}
