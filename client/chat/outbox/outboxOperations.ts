// What the composers and the outbox rows do with the outbox: put a message in (the composer is
// then empty at once), retry, edit or delete a "not sent" row.
import type { AttachmentReference, LinkPreview } from '../../account/records';
import { t } from '../../foundation/i18n';
import { toast } from '../../ui/toasts/toastStore';
import { useOutboxEditStore } from './outboxEdits';
import { targetKeyOf, type OutboxEntry, type OutboxTarget } from './outboxEntries';
import { outboxTabId } from './outboxTab';
import { useOutboxStore } from './outboxStore';

export interface QueuedMessage {
  target: OutboxTarget;
  content: string;
  replyToMessageId?: string | null;
  attachments?: AttachmentReference[];
  linkPreview?: LinkPreview | null;
  suppressLinkPreview?: boolean;
}

/** Puts the message in the outbox; resolves with the nonce it is sent under. */
export function queueMessage(message: QueuedMessage): string {
  const nonce = crypto.randomUUID();
  useOutboxStore.getState().enqueue({
    nonce,
    target: message.target,
    content: message.content,
    createdAt: new Date().toISOString(),
    ownerTab: outboxTabId,
    replyToMessageId: message.replyToMessageId ?? null,
    attachments: message.attachments ?? [],
    linkPreview: message.linkPreview ?? null,
    suppressLinkPreview: message.suppressLinkPreview ?? false,
  });
  return nonce;
}

export function retryOutboxEntry(nonce: string): void {
  useOutboxStore.getState().requeue(nonce);
}

export function deleteOutboxEntry(entry: OutboxEntry): void {
  useOutboxStore.getState().settle(entry.nonce);
}

/** Offers the row's text to its composer; the row leaves once the composer took it. */
export function editOutboxEntry(entry: OutboxEntry): void {
  useOutboxEditStore.getState().offer({ nonce: entry.nonce, targetKey: entry.targetKey, content: entry.content });
}

/** For composers: takes an offered edit when the box is empty; tells the user otherwise. */
export function takeOfferedEdit(target: OutboxTarget, boxIsEmpty: boolean): string | null {
  const edit = useOutboxEditStore.getState().take(targetKeyOf(target));
  if (!edit) return null;
  if (!boxIsEmpty) {
    toast.info(t('chat.outbox.editBoxBusy'));
    return null;
  }
  useOutboxStore.getState().settle(edit.nonce);
  return edit.content;
}
