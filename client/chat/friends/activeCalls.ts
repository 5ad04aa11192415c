// How many of the listed conversations have a call going on: someone is listed in the call, or the
// user's own voice session is that call.
import type { ConversationSummary } from '../../account/records';

export interface CallRosters {
  conversationParticipants: Readonly<Record<string, readonly unknown[]>>;
  activeScope: 'channel' | 'conversation' | null;
  activeConversationId: string | null;
}

export function conversationsWithActiveCall(
  summaries: readonly Pick<ConversationSummary, 'id'>[],
  rosters: CallRosters,
): number {
  const ownCall = rosters.activeScope === 'conversation' ? rosters.activeConversationId : null;
  return summaries.filter(
    (summary) => summary.id === ownCall || (rosters.conversationParticipants[summary.id]?.length ?? 0) > 0,
  ).length;
}
