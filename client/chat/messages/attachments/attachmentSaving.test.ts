import { describe, expect, it, vi } from 'vitest';
import { createAttachmentAccess } from './attachmentAccess';
import { saveAttachment, type AttachmentSavingDeps, type SaveOutcome } from './attachmentSaving';

function deps(overrides: Partial<AttachmentSavingDeps>) {
  const notices: string[] = [];
  const full: AttachmentSavingDeps = {
    freshUrl: async () => 'https://files.test/fresh',
    save: async () => ({ saved: true, cancelled: false }),
    insideHost: () => true,
    describeServiceError: (_error, fallbackKey) => `service:${fallbackKey}`,
    describeHostError: (error) => String(error),
    notify: {
      success: (text) => notices.push(`success:${text}`),
      info: (text) => notices.push(`info:${text}`),
      error: (text) => notices.push(`error:${text}`),
    },
    ...overrides,
  };
  return { full, notices };
}

const saved: SaveOutcome = { saved: true, cancelled: false };
const cancelled: SaveOutcome = { saved: false, cancelled: true };

describe('saving an attachment', () => {
  it.each<[string, Partial<AttachmentSavingDeps>, string[]]>([
    ['saved through the host', { save: async () => saved }, ['success:File saved']],
    ['the host save dialog cancelled', { save: async () => cancelled }, []],
    ['a browser download', { insideHost: () => false }, ['info:Download started']],
    [
      'the host refuses with its own message',
      { save: () => Promise.reject('Dosya yazılamadı.') },
      ['error:Dosya yazılamadı.'],
    ],
    ['the host fails without a message', { save: () => Promise.reject('') }, ['error:The file could not be saved']],
    [
      'no fresh address from the service',
      { freshUrl: () => Promise.reject(new Error('500')) },
      ['error:service:chat.fileSaveFailed'],
    ],
  ])('%s', async (_name, overrides, expected) => {
    const { full, notices } = deps(overrides);
    await saveAttachment('report.pdf', full);
    expect(notices).toEqual(expected);
  });

  it('saves the fresh address under the file name', async () => {
    const save = vi.fn(async () => saved);
    await saveAttachment('report.pdf', deps({ save }).full);
    expect(save).toHaveBeenCalledWith('https://files.test/fresh', 'report.pdf');
  });
});

describe('attachment addresses', () => {
  const attachment = {
    id: 'a1',
    fileName: 'cat.png',
    contentType: 'image/png',
    sizeBytes: 10,
    isImage: true,
    url: 'https://stored',
  };

  it('asks the service once for a channel attachment and remembers the answer for a while', async () => {
    let now = 0;
    const read = vi.fn(async () => ({ url: `https://fresh/${now}` }));
    const access = createAttachmentAccess(read, () => now);
    const owner = { channelId: 'c1', messageId: 'm1' };
    expect(await access.freshUrl(owner, attachment)).toBe('https://fresh/0');
    now = 60_000;
    expect(await access.freshUrl(owner, attachment)).toBe('https://fresh/0');
    now = 10 * 60_000;
    expect(await access.freshUrl(owner, attachment)).toBe('https://fresh/600000');
    expect(read).toHaveBeenCalledTimes(2);
    expect(read).toHaveBeenCalledWith('c1', 'm1', 'a1');
  });

  it.each([
    [
      'a conversation attachment keeps its stored link',
      { channelId: null, messageId: 'm1' },
      async () => ({ url: 'x' }),
    ],
    [
      'a failing service gives the stored link',
      { channelId: 'c1', messageId: 'm1' },
      () => Promise.reject(new Error('down')),
    ],
    ['an empty answer gives the stored link', { channelId: 'c1', messageId: 'm1' }, async () => ({ url: '' })],
  ])('%s', async (_name, owner, read) => {
    expect(await createAttachmentAccess(read).displayUrl(owner, attachment)).toBe('https://stored');
  });
});
