import { beforeEach, describe, expect, it, vi } from 'vitest';
import { t } from '../../foundation/i18n';
import { command } from '../testing/communityFactory';
import { addFiles, MAX_FILE_BYTES, rejectionText, type PickedFile } from './attachmentList';
import { createComposerStore, type ComposerServices } from './composerStore';
import { formatFileSize } from './fileSize';
import { findFirstLink } from './linkDetection';

const file = (name: string, size = 10, type = ''): PickedFile => ({ name, size, type });
let nextId = 0;
const factory = { newId: () => `a${++nextId}`, previewUrl: (f: PickedFile) => `blob:${f.name}` };

describe('attachment list rules', () => {
  it('keeps five of seven files and reports the other two', () => {
    const result = addFiles([], Array.from({ length: 7 }, (_, i) => file(`f${i}.txt`)), factory);
    expect(result.attachments).toHaveLength(5);
    expect(result.rejectedCount).toBe(2);
    expect(rejectionText(result.rejectedCount)).toBe('2 dosya eklenemedi. Dosya başına sınır 25 MB.');
    expect(rejectionText(1)).toBe('Bir dosya eklenemedi. Dosya başına sınır 25 MB.');
    expect(rejectionText(0)).toBeNull();
  });

  it.each<[string, PickedFile, boolean]>([
    ['exactly 25 MiB', file('big.bin', MAX_FILE_BYTES), true],
    ['one byte more', file('big.bin', MAX_FILE_BYTES + 1), false],
    ['an empty file', file('empty.txt', 0), false],
    ['a blank name', file('   ', 5), false],
  ])('%s', (_name, picked, accepted) => {
    expect(addFiles([], [picked], factory).attachments).toHaveLength(accepted ? 1 : 0);
  });

  it('gives images a local preview and starts every file pending', () => {
    const [image, text] = addFiles([], [file('a.png', 5, 'image/png'), file('b.txt', 5, 'text/plain')], factory).attachments;
    expect(image).toMatchObject({ previewUrl: 'blob:a.png', status: 'pending', objectKey: null });
    expect(text.previewUrl).toBeNull();
  });
});

describe('size and link formatting', () => {
  it.each([
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [1_048_576, '1.0 MB'],
  ])('%i bytes reads %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });

  it.each([
    ['(see https://example.com/a).', 'https://example.com/a'],
    ['https://en.wikipedia.org/wiki/Foo_(bar)!', 'https://en.wikipedia.org/wiki/Foo_(bar)'],
    ['go to HTTP://Example.com/x, now', 'HTTP://Example.com/x'],
    ['xhttps://a.example/b', null],
    ['x https://a.example/b<tag', 'https://a.example/b'],
    ['no link here', null],
    ['javascript:alert(1) http://', null],
  ])('link in %s', (text, expected) => {
    expect(findFirstLink(text)).toBe(expected);
  });
});

describe('sending from the channel composer', () => {
  type Services = ComposerServices<PickedFile>;
  let services: Services;
  let uploads: string[];
  let sent: unknown[];
  let errors: string[];

  beforeEach(() => {
    uploads = [];
    sent = [];
    errors = [];
    let key = 0;
    services = {
      api: {
        executeCommand: vi.fn().mockResolvedValue(undefined),
      },
      queue: vi.fn((_channelId, body) => {
        sent.push(body);
      }),
      uploader: {
        createAttachmentUploadSession: vi.fn(async (_channelId, request) => ({
          uploadUrl: 'http://127.0.0.1/upload',
          fields: {},
          objectKey: `key-${request.fileName}-${++key}`,
        })),
        uploadPresigned: vi.fn(async (_session, picked: PickedFile) => {
          uploads.push(picked.name);
        }),
      },
      replyTargetId: vi.fn().mockReturnValue(null),
      clearReplyTarget: vi.fn(),
      commands: () => [command('c1', 'roll'), command('c2', 'poll'), command('c3', 'poll')],
      mentionLabels: () => ({ userLabel: () => null, roleLabel: () => null }),
      describeError: (_error, fallbackKey) => `text:${fallbackKey}`,
      notifyError: (text) => errors.push(text),
      newAttachmentId: () => `id${++key}`,
      newNonce: () => `nonce${++key}`,
      createPreviewUrl: (picked) => `blob:${picked.name}`,
      releasePreviewUrl: vi.fn(),
      focus: vi.fn(),
    };
  });

  const composer = (text: string, files: PickedFile[] = []) => {
    const store = createComposerStore(services);
    store.getState().setChannel('c1');
    store.getState().changeText(text, text.length);
    store.getState().addFiles(files);
    return store;
  };

  it('sends the encoded text and clears the draft, reply target and files', async () => {
    const store = composer('  hello  ', [file('a.txt')]);
    expect(await store.getState().send()).toBe(true);
    expect(sent).toEqual([{ content: 'hello', replyToMessageId: null, attachments: [{ objectKey: 'key-a.txt-2', fileName: 'a.txt' }] }]);
    expect(store.getState()).toMatchObject({ draft: { value: '' }, attachments: [], sendingCount: 0 });
    expect(services.clearReplyTarget).toHaveBeenCalledWith('c1');
  });

  it('after the second of three uploads fails, the next attempt uploads only the second and third', async () => {
    const store = composer('files', [file('1.txt'), file('2.txt'), file('3.txt')]);
    vi.mocked(services.uploader.uploadPresigned).mockReset();
    vi.mocked(services.uploader.uploadPresigned)
      .mockImplementationOnce(async (_s, picked) => void uploads.push(picked.name))
      .mockImplementationOnce(async () => {
        throw new Error('413');
      })
      .mockImplementation(async (_s, picked) => void uploads.push(picked.name));

    expect(await store.getState().send()).toBe(false);
    expect(store.getState().attachments.map((a) => a.status)).toEqual(['uploaded', 'error', 'pending']);
    expect(store.getState().attachments[1].error).toBe('text:chat.uploadFailed');
    expect(errors).toEqual(['text:chat.uploadFailed']);
    expect(store.getState().draft.value).toBe('files');
    expect(sent).toEqual([]);

    expect(await store.getState().send()).toBe(true);
    expect(uploads).toEqual(['1.txt', '2.txt', '3.txt']);
    expect(sent).toHaveLength(1);
  });

  it('hands each message to the outbox in the same turn, so the next one starts in an empty box', () => {
    const id = '11111111-2222-3333-4444-555555555555';
    services.mentionLabels = () => ({ userLabel: () => 'Ali', roleLabel: () => null });
    const store = createComposerStore(services);
    store.getState().setChannel('c1');
    store.getState().loadDraft(`hi <@${id}>`);
    void store.getState().send();
    // No await: the box is already empty and the next message is its own.
    expect(store.getState()).toMatchObject({ draft: { value: '' }, sendingCount: 0 });
    store.getState().changeText('msg-2', 5);
    void store.getState().send();
    expect(sent).toEqual([
      { content: `hi <@${id}>`, replyToMessageId: null, attachments: [] },
      { content: 'msg-2', replyToMessageId: null, attachments: [] },
    ]);
    expect(errors).toEqual([]);
  });

  it.each<[string, string, PickedFile[], string | null, string]>([
    ['an ambiguous command', '/poll lunch', [], null, 'chat.command.ambiguous'],
    ['a command with files', '/roll 6', [file('a.txt')], null, 'chat.command.attachmentsUnsupported'],
    ['a command with a reply', '/roll 6', [], 'm1', 'chat.command.attachmentsUnsupported'],
  ])('refuses %s', async (_name, text, files, replyId, key) => {
    vi.mocked(services.replyTargetId).mockReturnValue(replyId);
    const store = composer(text, files);
    expect(await store.getState().send()).toBe(false);
    expect(errors).toEqual([t(key)]);
    expect(services.api.executeCommand).not.toHaveBeenCalled();
    expect(services.queue).not.toHaveBeenCalled();
  });

  it('runs a recognised command with the text as shown, and sends unknown commands as text', async () => {
    const store = composer('/ROLL 6 ');
    expect(await store.getState().send()).toBe(true);
    expect(services.api.executeCommand).toHaveBeenCalledWith('c1', 'c1', '/ROLL 6', { nonce: expect.any(String) });
    store.getState().changeText('/shrug', 6);
    expect(await store.getState().send()).toBe(true);
    expect(sent).toEqual([{ content: '/shrug', replyToMessageId: null, attachments: [] }]);
  });

  // A failed command may still have run (the answer was lost, or the service failed after it):
  // Enter again on the same command repeats its nonce, so the service runs it once.
  it.each<{ name: string; first: 'network' | 'server' | 'ok'; second: string; sameNonce: boolean }>([
    { name: 'a retry after a network failure repeats the nonce', first: 'network', second: '/roll 6', sameNonce: true },
    { name: 'a retry after a 5xx repeats the nonce', first: 'server', second: '/roll 6', sameNonce: true },
    { name: 'changed text after a failure is a new invocation', first: 'network', second: '/roll 20', sameNonce: false },
    { name: 'the same command after a success runs again', first: 'ok', second: '/roll 6', sameNonce: false },
  ])('$name', async ({ first, second, sameNonce }) => {
    const answers = { network: Object.assign(new Error('offline'), { status: null }), server: Object.assign(new Error('failed'), { status: 503 }) };
    if (first !== 'ok') vi.mocked(services.api.executeCommand).mockRejectedValueOnce(answers[first]);
    const store = composer('/roll 6');
    expect(await store.getState().send()).toBe(first === 'ok');
    expect(store.getState().draft.value).toBe(first === 'ok' ? '' : '/roll 6');
    store.getState().changeText(second, second.length);
    expect(await store.getState().send()).toBe(true);
    const nonces = vi.mocked(services.api.executeCommand).mock.calls.map((call) => call[3].nonce);
    expect(nonces).toHaveLength(2);
    expect(nonces[0]).toMatch(/^nonce/u);
    expect(nonces[1] === nonces[0]).toBe(sameNonce);
  });

  it('carries the link preview choice', async () => {
    const store = composer('look https://example.com/a');
    store.getState().dismissLinkPreview('https://example.com/a');
    await store.getState().send();
    expect(sent[0]).toMatchObject({ suppressLinkPreview: true });
    expect(sent[0]).not.toHaveProperty('linkPreview');
  });

  it('does nothing for blank text without files', async () => {
    expect(await composer('   ').getState().send()).toBe(false);
    expect(services.queue).not.toHaveBeenCalled();
  });

  it('reports rejected files and clears the list when the channel changes', () => {
    const store = composer('x', [file('a.png', 5, 'image/png'), file('', 5)]);
    expect(errors).toEqual(['Bir dosya eklenemedi. Dosya başına sınır 25 MB.']);
    store.getState().setChannel('c2');
    expect(store.getState().attachments).toEqual([]);
    expect(services.releasePreviewUrl).toHaveBeenCalledWith('blob:a.png');
  });
});
