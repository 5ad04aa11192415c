// The files attached to a channel composer: which picked files are accepted, what each upload
// is announced as, and the list changes as the upload of one send progresses.

export const MAX_ATTACHMENTS = 5;
export const MAX_FILE_BYTES = 26_214_400;

/** These two texts exist only in this wording, whatever the reason a file was turned away. */
const ONE_REJECTED = 'Bir dosya eklenemedi. Dosya başına sınır 25 MB.';
const MANY_REJECTED = '{count} dosya eklenemedi. Dosya başına sınır 25 MB.';

/** What the composer needs of a picked file (a browser File satisfies it). */
export interface PickedFile {
  name: string;
  size: number;
  type: string;
}

export type AttachmentStatus = 'pending' | 'uploading' | 'uploaded' | 'error';

export interface ComposerAttachment<F extends PickedFile = PickedFile> {
  id: string;
  file: F;
  previewUrl: string | null;
  objectKey: string | null;
  publicUrl: string | null;
  status: AttachmentStatus;
  error: string | null;
  /** Why the storage refused the file (for example that it is too large), when it said so. */
  errorDetail: string | null;
}

export interface AttachmentFactory<F extends PickedFile> {
  newId(): string;
  /** A local preview address for an image file. */
  previewUrl(file: F): string;
}

export interface AddFilesResult<F extends PickedFile> {
  attachments: ComposerAttachment<F>[];
  rejectedCount: number;
}

function acceptable(file: PickedFile): boolean {
  return file.name.trim() !== '' && file.size > 0 && file.size <= MAX_FILE_BYTES;
}

export function addFiles<F extends PickedFile>(
  current: readonly ComposerAttachment<F>[],
  files: readonly F[],
  factory: AttachmentFactory<F>,
): AddFilesResult<F> {
  const attachments = [...current];
  let rejectedCount = 0;
  for (const file of files) {
    if (!acceptable(file) || attachments.length >= MAX_ATTACHMENTS) {
      rejectedCount++;
      continue;
    }
    attachments.push({
      id: factory.newId(),
      file,
      previewUrl: file.type.startsWith('image/') ? factory.previewUrl(file) : null,
      objectKey: null,
      publicUrl: null,
      status: 'pending',
      error: null,
      errorDetail: null,
    });
  }
  return { attachments, rejectedCount };
}

/** The toast text after some files were turned away; null when none were. */
export function rejectionText(rejectedCount: number): string | null {
  if (rejectedCount <= 0) return null;
  return rejectedCount === 1 ? ONE_REJECTED : MANY_REJECTED.replace('{count}', String(rejectedCount));
}

export function canAttachMore(attachments: readonly ComposerAttachment[], sending: boolean): boolean {
  return !sending && attachments.length < MAX_ATTACHMENTS;
}

export function updateAttachment<F extends PickedFile>(
  list: readonly ComposerAttachment<F>[],
  id: string,
  patch: Partial<Pick<ComposerAttachment<F>, 'status' | 'error' | 'errorDetail' | 'objectKey' | 'publicUrl'>>,
): ComposerAttachment<F>[] {
  return list.map((attachment) => (attachment.id === id ? { ...attachment, ...patch } : attachment));
}
