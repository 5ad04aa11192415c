// The message actions themselves: each calls the scope, puts the confirmed result into the store
// and tells the user how it went. Local state changes only after the service agrees.
import { errorBody, errorMessage } from '../../account/api';
import type { CustomEmoji, ReactionChoice } from '../../account/records';
import { t } from '../../foundation/i18n';
import { toast } from '../../ui/toasts/toastStore';
import type { AnyMessage } from '../messages/messageRecords';
import type { MessageActionScope } from './messageActionScope';
import { useMessageActionStore } from './messageActionStore';
import { choiceKey, tallyAfterToggle, userReacted } from './reactionTally';

export const REPORT_REASON_LIMIT = 500;

function statusOf(error: unknown): number | null {
  const status = (error as { response?: { status?: unknown } } | null)?.response?.status;
  return typeof status === 'number' ? status : null;
}

/** Saves an edit. True when the editor may close (saved, or nothing changed). */
export async function saveEdit(scope: MessageActionScope, message: AnyMessage, encodedDraft: string): Promise<boolean> {
  const content = encodedDraft.trim();
  if (content === message.content) return true;
  try {
    const updated = await scope.edit(message.id, content);
    scope.storeMessage(updated ?? { ...message, content, editedAt: new Date().toISOString() });
    return true;
  } catch (error) {
    toast.error(errorMessage(error, 'chat.editFailed'));
    return false;
  }
}

/**
 * Deletes after the user agreed. A message the service no longer knows is gone either way, so it
 * leaves the list too; any other failure rejects with the text to show and keeps the message.
 */
export async function deleteMessage(scope: MessageActionScope, messageId: string): Promise<void> {
  try {
    await scope.remove(messageId);
  } catch (error) {
    if (errorBody(error)?.code !== 'messages.message_not_found') throw new Error(errorMessage(error));
  }
  scope.dropMessage(messageId);
}

/** Sends a report; the reason is trimmed and sent as null when empty. True when it was sent. */
export async function reportMessage(scope: MessageActionScope, messageId: string, reason: string): Promise<boolean> {
  const trimmed = reason.trim();
  try {
    await scope.report(messageId, trimmed === '' ? null : trimmed);
    toast.success(t('chat.reportSent'));
    return true;
  } catch (error) {
    if (statusOf(error) === 409) {
      toast.info(t('chat.reportAlreadySent'));
      return true;
    }
    toast.error(errorMessage(error, 'chat.reportFailed'));
    return false;
  }
}

export async function togglePin(
  scope: MessageActionScope,
  message: AnyMessage & { pinnedAt?: string | null },
): Promise<void> {
  const key = `${scope.key}/${message.id}`;
  const store = useMessageActionStore.getState();
  if (!store.claimPin(key)) return;
  const pin = !message.pinnedAt;
  try {
    const updated = await scope.setPinned(message.id, pin);
    const current = scope.find(message.id) ?? message;
    scope.storeMessage(updated ?? { ...current, pinnedAt: pin ? new Date().toISOString() : null });
    scope.afterPinChange?.();
    toast.success(t(pin ? 'chat.pinned' : 'chat.unpinned'));
  } catch (error) {
    toast.error(errorMessage(error, 'chat.pinUpdateFailed'));
  } finally {
    useMessageActionStore.getState().releasePin(key);
  }
}

export function reactionRequestKey(scope: MessageActionScope, messageId: string, choice: ReactionChoice): string {
  return `${scope.key}/${messageId}/${choiceKey(choice)}`;
}

/** Adds the user's reaction with this emoji, or removes it when already there. */
export async function toggleReaction(
  scope: MessageActionScope,
  messageId: string,
  choice: ReactionChoice,
  custom?: CustomEmoji,
): Promise<void> {
  const key = reactionRequestKey(scope, messageId, choice);
  if (!useMessageActionStore.getState().claimReaction(key)) return;
  try {
    const before = scope.find(messageId)?.reactions ?? [];
    const removing = userReacted(before, choice);
    const answer = removing
      ? await scope.removeReaction(messageId, choice)
      : await scope.addReaction(messageId, choice);
    const latest = scope.find(messageId)?.reactions ?? before;
    scope.storeReactions(
      messageId,
      answer ??
        tallyAfterToggle(
          latest,
          choice,
          !removing,
          custom
            ? {
                id: custom.id,
                name: custom.name,
                imageUrl: custom.imageUrl,
                isAnimated: custom.isAnimated,
                isExternal: custom.isExternal,
              }
            : undefined,
        ),
    );
  } catch (error) {
    toast.error(errorMessage(error, 'chat.reactionApplyFailed'));
  } finally {
    useMessageActionStore.getState().releaseReaction(key);
  }
}
