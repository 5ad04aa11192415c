import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  FILE_TOO_LARGE_MESSAGE,
  STORAGE_NOT_READY_MESSAGE,
  STORAGE_UNREACHABLE_MESSAGE,
  presignedUpload,
  uploadContentType,
  uploadFile,
} from './upload';

afterEach(() => vi.unstubAllGlobals());

const session = { uploadUrl: 'http://127.0.0.1:9/storage', fields: { key: 'k1', policy: 'p' }, objectKey: 'k1' };

describe('content type', () => {
  it.each([
    [{ name: 'a.bin', type: 'text/plain' }, 'text/plain'],
    [{ name: 'PHOTO.JPG', type: '' }, 'image/jpeg'],
    [{ name: 'x.jpeg' }, 'image/jpeg'],
    [{ name: 'x.png' }, 'image/png'],
    [{ name: 'x.webp' }, 'image/webp'],
    [{ name: 'x.gif' }, 'image/gif'],
    [{ name: 'doc.pdf' }, 'application/pdf'],
    [{ name: 'archive.tar.gz' }, 'application/octet-stream'],
    [{ name: 'noextension' }, 'application/octet-stream'],
  ])('%o', (file, expected) => {
    expect(uploadContentType(file)).toBe(expected);
  });
});

describe('presigned upload from the page', () => {
  it('sends the fields in order, then the file', async () => {
    let form: FormData | null = null;
    vi.stubGlobal(
      'fetch',
      vi.fn(
        async (_url: string, init: RequestInit) => (
          (form = init.body as FormData),
          new Response(null, { status: 204 })
        ),
      ),
    );
    await presignedUpload(session, new Blob(['hi']), 'a.txt');
    expect([...(form as unknown as FormData).keys()]).toEqual(['key', 'policy', 'file']);
  });

  it.each([
    [404, STORAGE_NOT_READY_MESSAGE],
    [413, FILE_TOO_LARGE_MESSAGE],
    [500, 'Dosya yüklenemedi (500).'],
  ])('status %s', async (status, message) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(null, { status })),
    );
    await expect(presignedUpload(session, new Blob(['x']), 'a')).rejects.toThrow(message);
  });

  it('reports an unreachable store', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))),
    );
    await expect(presignedUpload(session, new Blob(['x']), 'a')).rejects.toThrow(STORAGE_UNREACHABLE_MESSAGE);
  });

  it('does not complete an upload the store refused', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(null, { status: 413 })),
    );
    const complete = vi.fn();
    await expect(
      uploadFile(new File(['x'], 'big.png'), { createSession: async () => session, complete }),
    ).rejects.toThrow(FILE_TOO_LARGE_MESSAGE);
    expect(complete).not.toHaveBeenCalled();
  });
});
