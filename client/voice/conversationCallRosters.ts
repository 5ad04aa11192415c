// Who is in each conversation call when the workspace opens: one read per conversation, in
// parallel; a conversation whose read fails keeps whatever the store had.
import { voiceParticipantFromRecord, type VoiceParticipant, type VoiceParticipantRecord } from './voiceParticipant';
import { useVoiceStore } from './voiceStore';

export async function loadConversationCallRosters(
  conversationIds: readonly string[],
  readParticipants: (conversationId: string) => Promise<readonly VoiceParticipantRecord[]>,
  store = useVoiceStore,
): Promise<void> {
  const outcomes = await Promise.allSettled(conversationIds.map((id) => readParticipants(id)));
  const loaded: string[] = [];
  const lists: Record<string, VoiceParticipant[]> = {};
  outcomes.forEach((outcome, index) => {
    if (outcome.status !== 'fulfilled' || !Array.isArray(outcome.value)) return;
    const id = conversationIds[index];
    loaded.push(id);
    lists[id] = outcome.value
      .filter((record) => typeof record?.userId === 'string' && record.userId !== '')
      .map(voiceParticipantFromRecord);
  });
  store.getState().setConversationParticipantsSnapshot(loaded, lists);
}

/** Voice channel rosters from a server's voice state: every listed channel gets its list. */
export function applyChannelRosters(
  participantsByChannel: Readonly<Record<string, readonly VoiceParticipantRecord[]>>,
  store = useVoiceStore,
): void {
  const ids = Object.keys(participantsByChannel);
  const lists: Record<string, VoiceParticipant[]> = {};
  for (const id of ids) {
    lists[id] = (participantsByChannel[id] ?? [])
      .filter((record) => typeof record?.userId === 'string' && record.userId !== '')
      .map(voiceParticipantFromRecord);
  }
  store.getState().setChannelParticipantsSnapshot(ids, lists);
}
