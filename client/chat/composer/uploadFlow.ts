// Uploads a composer's attachments for one send, strictly one after another in list order. Files
// uploaded by an earlier attempt keep their object key and are not uploaded again; the first
// failure marks that file and stops, leaving the later ones pending for the next attempt.
import { uploadContentType, type UploadRequest } from '../../account/api';
import type { AttachmentReference, UploadSession } from '../../account/records';
import { updateAttachment, type ComposerAttachment, type PickedFile } from './attachmentList';

export type { UploadRequest } from '../../account/api';
export type { AttachmentReference, UploadSession } from '../../account/records';

export interface AttachmentUploader<F extends PickedFile> {
  createAttachmentUploadSession(channelId: string, request: UploadRequest): Promise<UploadSession>;
  /** The presigned form upload of the file to the session's address. */
  uploadPresigned(session: UploadSession, file: F): Promise<void>;
}

export type UploadOutcome = { ok: true; references: AttachmentReference[] } | { ok: false; error: unknown };

export interface UploadRun<F extends PickedFile> {
  channelId: string;
  uploader: AttachmentUploader<F>;
  /** Reads the current list (the user cannot edit it while a send runs). */
  attachments(): readonly ComposerAttachment<F>[];
  /** Publishes every status change so rows can show it. */
  publish(list: ComposerAttachment<F>[]): void;
  /** The text shown after a failed file's size. */
  describeFailure(error: unknown): string;
  /** The storage's own reason for refusing the file, shown beside the text; null when none. */
  failureDetail?(error: unknown): string | null;
}

export async function uploadAttachments<F extends PickedFile>(run: UploadRun<F>): Promise<UploadOutcome> {
  const references: AttachmentReference[] = [];
  for (const { id } of run.attachments()) {
    const attachment = run.attachments().find((entry) => entry.id === id);
    if (!attachment) continue;
    if (attachment.objectKey) {
      references.push({ objectKey: attachment.objectKey, fileName: attachment.file.name });
      continue;
    }
    run.publish(updateAttachment(run.attachments(), id, { status: 'uploading', error: null, errorDetail: null }));
    try {
      const session = await run.uploader.createAttachmentUploadSession(run.channelId, {
        fileName: attachment.file.name,
        contentType: uploadContentType(attachment.file),
        size: attachment.file.size,
      });
      await run.uploader.uploadPresigned(session, attachment.file);
      run.publish(
        updateAttachment(run.attachments(), id, {
          status: 'uploaded',
          objectKey: session.objectKey,
          publicUrl: session.publicUrl ?? null,
        }),
      );
      references.push({ objectKey: session.objectKey, fileName: attachment.file.name });
    } catch (error) {
      run.publish(
        updateAttachment(run.attachments(), id, {
          status: 'error',
          error: run.describeFailure(error),
          errorDetail: run.failureDetail?.(error) ?? null,
        }),
      );
      return { ok: false, error };
    }
  }
  return { ok: true, references };
}
