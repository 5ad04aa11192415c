// The people in a conversation's call, read again from the service (after a call invitation).
import type { VoiceParticipantRecord } from '../../account/records';
import { voiceParticipantFromRecord } from '../../account/records/voiceParticipant';
import type { SessionContext } from './sessionContext';

export async function refreshConversationParticipants(context: SessionContext, conversationId: string): Promise<void> {
  let records: VoiceParticipantRecord[] = [];
  try {
    const answer = await context.deps.api.conversationParticipants(conversationId);
    records = Array.isArray(answer) ? answer : [];
  } catch {
    records = [];
  }
  context.store().setConversationParticipantsSnapshot([conversationId], {
    [conversationId]: records.filter((record) => typeof record?.userId === 'string').map(voiceParticipantFromRecord),
  });
}
