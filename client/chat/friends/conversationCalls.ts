// The conversation centre's call controls: start a call (join, then ring the others), join one
// that is going on, and leave it. Joins and leaves report their own failures (the voice session
// never fails towards its callers); the ring reports here.
import type { ConversationSummary } from '../../account/records';
import { t as translate } from '../../foundation/i18n';
import { toast } from '../../ui/toasts/toastStore';
import {
  joinConversationVoice,
  leaveConversationVoice,
  pingConversationVoice,
  refreshConversationVoiceParticipants,
} from '../../voice/voiceActions';
import { useVoiceStore } from '../../voice/voiceStore';

export interface ConversationCallDeps {
  /** The conversation whose call is the user's voice session, if any. */
  activeCallId(): string | null;
  join(conversationId: string): Promise<void>;
  leave(): Promise<void>;
  ping(conversationId: string): Promise<void>;
  refresh(conversationId: string): Promise<void>;
  notices: { success(text: string): void; error(text: string): void };
  translate(key: string): string;
}

const liveDeps: ConversationCallDeps = {
  activeCallId: () => {
    const { activeScope, activeConversationId } = useVoiceStore.getState();
    return activeScope === 'conversation' ? activeConversationId : null;
  },
  join: joinConversationVoice,
  leave: leaveConversationVoice,
  ping: pingConversationVoice,
  refresh: refreshConversationVoiceParticipants,
  notices: { success: (text) => void toast.success(text), error: (text) => void toast.error(text) },
  translate: (key) => translate(key),
};

/**
 * "Call": joins the conversation's call unless already in it, rings the other members and
 * refreshes who is in the call. A join that did not succeed rings nobody: nobody would be there
 * to answer them.
 */
export async function callConversation(
  summary: Pick<ConversationSummary, 'id' | 'type'>,
  deps: ConversationCallDeps = liveDeps,
): Promise<void> {
  if (deps.activeCallId() !== summary.id) {
    await deps.join(summary.id);
    if (deps.activeCallId() !== summary.id) return;
  }
  try {
    await deps.ping(summary.id);
    deps.notices.success(
      deps.translate(
        summary.type === 'group'
          ? 'social.conversationCenter.groupCallSent'
          : 'social.conversationCenter.directCallSent',
      ),
    );
  } catch {
    deps.notices.error(deps.translate('social.callNotificationFailed'));
  }
  await deps.refresh(summary.id).catch(() => undefined);
}

export async function joinConversationCall(
  conversationId: string,
  deps: ConversationCallDeps = liveDeps,
): Promise<void> {
  try {
    await deps.join(conversationId);
  } catch {
    deps.notices.error(deps.translate('social.voiceJoinFailed'));
  }
}

export async function leaveConversationCall(deps: ConversationCallDeps = liveDeps): Promise<void> {
  try {
    await deps.leave();
  } catch {
    deps.notices.error(deps.translate('social.conversationCenter.voiceLeaveFailed'));
  }
}
