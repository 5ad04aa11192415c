import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { AxiosError, AxiosHeaders } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UploadError } from '../../../account/api';
import { useAuthStore } from '../../../account/session';
import { formatDateTime, t } from '../../../foundation/i18n';
import { useToastStore } from '../../../ui/toasts/toastStore';
import { useChannelMessageStore } from '../../messages/channelMessageStore';
import { installOutbox } from '../../outbox/installOutbox';
import { useOutboxStore } from '../../outbox/outboxStore';
import { useServerStore } from '../../servers/serverStore';
import { channelMessage } from '../../testing/messageFactory';
import { channel, command, member, role, server } from '../../testing/communityFactory';
import { ChannelComposer } from './ChannelComposer';

const fakes = vi.hoisted(() => ({
  send: vi.fn(),
  executeCommand: vi.fn(),
  createAttachmentUploadSession: vi.fn(),
  presignedUpload: vi.fn(),
  resolvePreview: vi.fn(),
  sendTyping: vi.fn(),
}));

vi.mock('../../../account/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../../account/api')>();
  return {
    ...actual,
    messageApi: {
      ...actual.messageApi,
      send: fakes.send,
      executeCommand: fakes.executeCommand,
      createAttachmentUploadSession: fakes.createAttachmentUploadSession,
    },
    presignedUpload: fakes.presignedUpload,
    linkPreviewApi: { resolve: fakes.resolvePreview },
  };
});
vi.mock('../../../realtime', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../realtime')>()),
  sendTyping: fakes.sendTyping,
}));

const ME = 'me';
const MERT = 'mert';

function seedCommunity({ self = member(ME), effectivePermissions = ['SendMessages'] as string[] | undefined } = {}) {
  useAuthStore.setState({ user: { id: ME, username: ME, displayName: 'Me' } as never, isAuthenticated: true });
  const store = useServerStore.getState();
  store.setServers([server('s1')]);
  store.setActiveServer('s1');
  store.setChannels('s1', [channel('c1', { name: 'general', effectivePermissions })]);
  store.setRoles('s1', [role('mods', 2, { name: 'Moderators', colorHex: '#ff0000' }), role('everyone', 0, { isSystemDefault: true })]);
  store.setMembers('s1', [self, member(MERT, { displayName: 'Mert Kaya' }), member('mina', { displayName: 'Mina' })]);
  store.setCommands('s1', [command('k1', 'roll', { botDisplayName: 'Dice' }), command('k2', 'poll', { botDisplayName: 'A' }), command('k3', 'poll', { botDisplayName: 'B' })]);
}

const box = () => screen.getByTestId('composer-input') as HTMLTextAreaElement;
const toasts = () => useToastStore.getState().toasts.map((entry) => entry.message);
const options = () => screen.queryAllByRole('option');
const activeOption = () => screen.getAllByRole('option').find((option) => option.getAttribute('aria-selected') === 'true');
const file = (name: string, size = 4, type = 'text/plain') => new File(['x'.repeat(size)], name, { type });
const session = (name: string) => ({ uploadUrl: 'http://127.0.0.1/storage', fields: {}, objectKey: `key-${name}` });

function serviceError(status: number, code?: string) {
  const response = { status, statusText: '', headers: {}, config: { headers: new AxiosHeaders() }, data: code ? { code } : {} };
  return new AxiosError('failed', 'ERR_BAD_RESPONSE', undefined, undefined, response);
}

function renderComposer() {
  const user = userEvent.setup();
  render(<ChannelComposer serverId="s1" channelId="c1" />);
  return user;
}

beforeEach(() => {
  vi.clearAllMocks();
  // The outbox sends what the composer hands it; the answer is the stored message.
  fakes.send.mockImplementation(async (channelId: string, body: { content: string; nonce?: string }) =>
    channelMessage(`stored-${body.nonce}`, { channelId, content: body.content, nonce: body.nonce ?? null }),
  );
  fakes.executeCommand.mockResolvedValue(undefined);
  fakes.createAttachmentUploadSession.mockImplementation(async (_channelId: string, request: { fileName: string }) => session(request.fileName));
  fakes.presignedUpload.mockResolvedValue(undefined);
  fakes.resolvePreview.mockReturnValue(new Promise(() => undefined));
  globalThis.URL.createObjectURL = vi.fn((blob: Blob) => `blob:${(blob as File).name}`);
  globalThis.URL.revokeObjectURL = vi.fn();
  seedCommunity();
  installOutbox();
  useOutboxStore.getState().open(ME);
});
afterEach(() => {
  // Unmount before the stores empty, so no view reacts to the reset.
  cleanup();
  useServerStore.getState().reset();
  useChannelMessageStore.getState().reset();
  useOutboxStore.getState().clear();
  useToastStore.setState({ toasts: [] });
});

describe('mention and command suggestions', () => {
  it('lists users then roles for a query, moves cyclically and accepts with Enter into a mention', async () => {
    const user = renderComposer();
    await user.type(box(), 'hi @m');
    const groups = screen.getAllByRole('group').map((group) => group.getAttribute('aria-label'));
    expect(groups).toEqual(['Users', 'Roles']);
    expect(options().map((option) => option.textContent)).toEqual(['MMert Kaya@mert', 'MMina@mina', '@ModeratorsRole']);

    await user.keyboard('{ArrowUp}');
    expect(activeOption()?.textContent).toContain('Moderators');
    await user.keyboard('{ArrowDown}{ArrowDown}');
    expect(activeOption()?.textContent).toContain('Mina');
    await user.keyboard('{ArrowUp}{Enter}');

    expect(box().value).toBe('hi @Mert Kaya ');
    expect(options()).toEqual([]);
    expect(document.querySelector('.composer-box__mention')?.textContent).toBe('@Mert Kaya');
    await user.keyboard('{Enter}');
    await waitFor(() => expect(fakes.send).toHaveBeenCalledWith('c1', expect.objectContaining({ content: `hi <@${MERT}>` })));
  });

  it.each([
    ['Tab accepts the highlighted role', '@', '{Tab}', '@Moderators ', 0],
    ['Escape closes the list and keeps the text; Enter then sends', '@mi', '{Escape}{Enter}', '', 1],
    ['no list opens after a letter glued to "@"', 'a@m', '{Enter}', '', 1],
  ])('%s', async (_name, typed, keys, value, sends) => {
    const user = renderComposer();
    await user.type(box(), typed);
    await user.keyboard(keys);
    expect(box().value).toBe(value);
    await waitFor(() => expect(fakes.send).toHaveBeenCalledTimes(sends));
  });

  it('completes a command from the list and refuses an ambiguous one that was not picked', async () => {
    const user = renderComposer();
    await user.type(box(), '/r');
    expect(screen.getByRole('listbox', { name: t('chat.slashSuggestions.aria') })).toBeTruthy();
    await user.keyboard('{Enter}');
    expect(box().value).toBe('/roll ');
    expect(screen.getByTestId('composer-command-bar').textContent).toContain('Dice');
    await user.keyboard('6{Enter}');
    expect(fakes.executeCommand).toHaveBeenCalledWith('c1', 'k1', '/roll 6', { nonce: expect.any(String) });
    await waitFor(() => expect(box().value).toBe(''));

    await user.type(box(), '/poll lunch');
    await user.keyboard('{Enter}');
    expect(toasts()).toEqual([t('chat.command.ambiguous')]);
    expect(box().value).toBe('/poll lunch');
  });
});

describe('attachment tray', () => {
  const attach = (user: ReturnType<typeof userEvent.setup>, files: File[]) => user.upload(screen.getByTestId('composer-file-input'), files);
  const rows = () => screen.queryAllByTestId('composer-attachment');

  it('keeps five of seven files with their sizes, thumbnails for images, and reports the rest', async () => {
    const user = renderComposer();
    await attach(user, [file('a.png', 1536, 'image/png'), ...Array.from({ length: 6 }, (_, i) => file(`f${i}.txt`))]);
    expect(rows()).toHaveLength(5);
    expect(rows()[0].textContent).toContain('1.5 KB');
    expect(rows()[0].querySelector('img')?.getAttribute('src')).toBe('blob:a.png');
    expect(toasts()).toEqual(['2 dosya eklenemedi. Dosya başına sınır 25 MB.']);
    expect((screen.getByRole('button', { name: t('chat.attachFile') }) as HTMLButtonElement).disabled).toBe(true);

    await user.click(within(rows()[0]).getByRole('button', { name: t('chat.removeAttachment') }));
    expect(rows()).toHaveLength(4);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:a.png');
  });

  it('shows uploading, then which file failed and why, and retries without uploading finished files again', async () => {
    let finishFirst!: () => void;
    fakes.presignedUpload
      .mockImplementationOnce(() => new Promise<void>((resolve) => (finishFirst = resolve)))
      .mockRejectedValueOnce(new UploadError('Dosya boyutu izin verilen sınırı aşıyor.'));
    const user = renderComposer();
    await attach(user, [file('one.txt'), file('two.txt'), file('three.txt')]);
    await user.type(box(), 'files');
    await user.click(screen.getByTestId('composer-send'));

    expect(rows().map((row) => row.dataset.status)).toEqual(['uploading', 'pending', 'pending']);
    expect(rows()[0].textContent).toContain(`— ${t('chat.attachment.uploading')}`);
    expect(screen.getByTestId('composer-send').textContent).toBe(t('chat.sending'));
    expect(box().disabled).toBe(true);
    for (const remove of screen.getAllByRole('button', { name: t('chat.removeAttachment') })) expect((remove as HTMLButtonElement).disabled).toBe(true);

    await act(async () => finishFirst());
    await waitFor(() => expect(rows().map((row) => row.dataset.status)).toEqual(['uploaded', 'error', 'pending']));
    expect(rows()[0].textContent).toContain(t('chat.attachment.ready'));
    expect(rows()[1].textContent).toContain(t('chat.uploadFailed'));
    expect(rows()[1].textContent).toContain('Dosya boyutu izin verilen sınırı aşıyor.');
    expect(box().value).toBe('files');
    expect(fakes.send).not.toHaveBeenCalled();

    await user.click(within(rows()[1]).getByRole('button', { name: t('common.retry') }));
    await waitFor(() => expect(fakes.send).toHaveBeenCalledTimes(1));
    expect(fakes.presignedUpload.mock.calls.map(([, picked]) => (picked as File).name)).toEqual(['one.txt', 'two.txt', 'two.txt', 'three.txt']);
    expect(fakes.send.mock.calls[0][1].attachments.map((entry: { fileName: string }) => entry.fileName)).toEqual(['one.txt', 'two.txt', 'three.txt']);
    await waitFor(() => expect(rows()).toHaveLength(0));
  });
});

describe('upload and command failures keep the draft and send nothing twice', () => {
  it.each([
    {
      name: 'the upload session is refused as too large',
      arrange: () => fakes.createAttachmentUploadSession.mockRejectedValueOnce(serviceError(413, 'uploads.file_too_large')),
      text: 'with file',
      files: [file('big.bin')] as File[],
      toast: () => t('chat.uploadFailed'),
    },
    {
      name: 'the storage answers 413',
      arrange: () => fakes.presignedUpload.mockRejectedValueOnce(new UploadError('Dosya boyutu izin verilen sınırı aşıyor.')),
      text: 'with file',
      files: [file('big.bin')],
      toast: () => t('chat.uploadFailed'),
    },
    {
      name: 'the bot command fails',
      arrange: () => fakes.executeCommand.mockRejectedValueOnce(serviceError(500)),
      text: '/roll 6',
      files: [],
      toast: () => t('chat.sendFailed'),
    },
  ])('$name', async ({ arrange, text, files, toast }) => {
    arrange();
    const user = renderComposer();
    if (files.length > 0) await user.upload(screen.getByTestId('composer-file-input'), files);
    fireEvent.change(box(), { target: { value: text, selectionStart: text.length } });
    await user.click(screen.getByTestId('composer-send'));
    await waitFor(() => expect(toasts()).toEqual([toast()]));
    expect(box().value).toBe(text);
    expect(fakes.send.mock.calls.length + fakes.executeCommand.mock.calls.length).toBeLessThanOrEqual(1);
    expect((screen.getByTestId('composer-send') as HTMLButtonElement).disabled).toBe(false);
  });
});

describe('a message whose send fails stays in the outbox, never in the draft', () => {
  it.each([
    {
      name: 'the service refuses the message with a known code: "not sent" with the reason',
      error: () => serviceError(403, 'messages.send_blocked'),
      status: 'failed',
      toast: () => t('errors.api.messages.send_blocked'),
    },
    { name: 'the service fails (5xx): pending, to be retried', error: () => serviceError(500), status: 'pending', toast: () => t('chat.sendFailed') },
  ])('$name', async ({ error, status, toast }) => {
    fakes.send.mockRejectedValueOnce(error());
    const user = renderComposer();
    fireEvent.change(box(), { target: { value: 'hello', selectionStart: 5 } });
    await user.click(screen.getByTestId('composer-send'));
    expect(box().value).toBe('');
    await waitFor(() => expect(toasts()).toEqual([toast()]));
    expect(useOutboxStore.getState().entries.map((entry) => [entry.content, entry.status])).toEqual([['hello', status]]);
    // The next message is typed into an empty box and goes as its own.
    fireEvent.change(box(), { target: { value: 'next', selectionStart: 4 } });
    expect(box().value).toBe('next');
    expect(fakes.send).toHaveBeenCalledTimes(1);
  });
});

describe('link preview while composing', () => {
  const preview = { url: 'https://www.example.com/a', title: 'Example page', siteName: null, description: 'About', imageUrl: null };

  it.each([
    ['a shown preview goes out with the message', false, { linkPreview: preview }],
    ['a dismissed preview asks the service for none', true, { suppressLinkPreview: true }],
  ])('%s', async (_name, dismiss, expected) => {
    let answer!: (value: typeof preview) => void;
    fakes.resolvePreview.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    const user = renderComposer();
    fireEvent.change(box(), { target: { value: 'see https://www.example.com/a.', selectionStart: 30 } });
    expect(screen.getByTestId('composer-link-preview').textContent).toContain('Bağlantı önizlemesi hazırlanıyor');
    await waitFor(() => expect(fakes.resolvePreview).toHaveBeenCalledWith('https://www.example.com/a', expect.anything()), { timeout: 5000 });
    await act(async () => answer(preview));
    const card = screen.getByTestId('composer-link-preview');
    expect(card.textContent).toContain('example.com');
    expect(card.textContent).toContain('Example page');
    if (dismiss) {
      await user.click(within(card).getByRole('button', { name: 'Bağlantı önizlemesini gizle' }));
      expect(screen.queryByTestId('composer-link-preview')).toBeNull();
    }
    await user.click(screen.getByTestId('composer-send'));
    await waitFor(() => expect(fakes.send).toHaveBeenCalledWith('c1', expect.objectContaining(expected)));
    expect(fakes.send.mock.calls[0][1]).not.toHaveProperty(dismiss ? 'linkPreview' : 'suppressLinkPreview');
  });
});

describe('who may write', () => {
  it('unlocks the box when a timeout ends', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    try {
      seedCommunity({ self: member(ME, { timedOutUntil: new Date(Date.now() + 60_000).toISOString() }) });
      renderComposer();
      expect(box().disabled).toBe(true);
      act(() => vi.advanceTimersByTime(61_000));
      expect(box().disabled).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  const timeoutEnd = new Date(Date.now() + 3_600_000).toISOString();
  it.each([
    ['without the send permission in the channel', { effectivePermissions: ['ViewChannel'] }, t('errors.api.messages.send_blocked')],
    ['while text-muted', { self: member(ME, { isTextMuted: true }) }, t('errors.api.messages.send_blocked')],
    ['while timed out, saying until when', { self: member(ME, { timedOutUntil: timeoutEnd }) }, t('chat.timedOutUntil', { time: formatDateTime(timeoutEnd) })],
  ])('the box and buttons are disabled %s', (_name, setup, placeholder) => {
    seedCommunity(setup);
    renderComposer();
    expect(box().disabled).toBe(true);
    expect(box().placeholder).toBe(placeholder);
    expect((screen.getByRole('button', { name: t('chat.attachFile') }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('announces typing once for a burst of keystrokes, and shows and clears the reply bar', async () => {
    const user = renderComposer();
    await user.type(box(), 'abc');
    expect(fakes.sendTyping.mock.calls).toEqual([['c1']]);

    act(() => useChannelMessageStore.getState().setReplyTarget('c1', channelMessage('m1', { authorDisplayName: 'Mina', content: 'see   you\nsoon' })));
    const bar = screen.getByTestId('composer-reply-bar');
    expect(bar.textContent).toContain('Mina');
    expect(bar.textContent).toContain('see you soon');
    await user.click(screen.getByRole('button', { name: t('chat.clearReply') }));
    expect(screen.queryByTestId('composer-reply-bar')).toBeNull();
  });
});
