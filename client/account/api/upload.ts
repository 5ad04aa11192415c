// The steps every file upload shares: the content type to announce, and the presigned form post
// (through the host inside the desktop app, straight from the page in a browser).
import { isInsideHost, uploadPresignedPostThroughHost } from '../../foundation/host';
import type { UploadSession } from '../records/messages';

export const STORAGE_UNREACHABLE_MESSAGE = 'Dosya depolama servisine güvenli bağlantı kurulamadı.';
export const STORAGE_NOT_READY_MESSAGE = 'Dosya depolama alanı hazır değil.';
export const FILE_TOO_LARGE_MESSAGE = 'Dosya boyutu izin verilen sınırı aşıyor.';

const TYPE_BY_EXTENSION: Record<string, string> = {
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  webp: 'image/webp',
  gif: 'image/gif',
  pdf: 'application/pdf',
};

/** The file's own type, else one derived from its extension. */
export function uploadContentType(file: { name: string; type?: string }): string {
  if (file.type && file.type.trim() !== '') return file.type;
  const dot = file.name.lastIndexOf('.');
  const extension = dot >= 0 ? file.name.slice(dot + 1).toLowerCase() : '';
  return TYPE_BY_EXTENSION[extension] ?? 'application/octet-stream';
}

export class UploadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'UploadError';
  }
}

async function postFormFromPage(session: UploadSession, file: Blob, fileName: string): Promise<void> {
  const form = new FormData();
  for (const [name, value] of Object.entries(session.fields ?? {})) form.append(name, value);
  form.append('file', file, fileName);
  let response: Response;
  try {
    response = await fetch(session.uploadUrl, { method: 'POST', body: form });
  } catch {
    throw new UploadError(STORAGE_UNREACHABLE_MESSAGE);
  }
  if (response.ok) return;
  if (response.status === 404) throw new UploadError(STORAGE_NOT_READY_MESSAGE);
  if (response.status === 413) throw new UploadError(FILE_TOO_LARGE_MESSAGE);
  throw new UploadError(`Dosya yüklenemedi (${response.status}).`);
}

export async function presignedUpload(session: UploadSession, file: Blob, fileName: string): Promise<void> {
  if (!isInsideHost()) {
    await postFormFromPage(session, file, fileName);
    return;
  }
  try {
    await uploadPresignedPostThroughHost({
      url: session.uploadUrl,
      fields: session.fields ?? {},
      fileName,
      fileBytes: file,
    });
  } catch {
    throw new UploadError(STORAGE_UNREACHABLE_MESSAGE);
  }
}

export interface UploadFlow<T> {
  /** Step 1: the upload session for this file (icon, background, avatar, emoji, attachment). */
  createSession(request: { fileName: string; contentType: string; size: number }): Promise<UploadSession>;
  /** Step 3: tell the service the object is in place (or hand the key to a message). */
  complete(objectKey: string, session: UploadSession): Promise<T>;
}

/** Session, presigned upload, completion — the road every uploaded file takes. */
export async function uploadFile<T>(file: File, flow: UploadFlow<T>): Promise<T> {
  const session = await flow.createSession({
    fileName: file.name,
    contentType: uploadContentType(file),
    size: file.size,
  });
  await presignedUpload(session, file, file.name);
  return flow.complete(session.objectKey, session);
}
