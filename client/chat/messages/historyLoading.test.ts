import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand';
import { channelMessage } from '../testing/messageFactory';
import { createChannelMessageStore, type ChannelMessageStore } from './channelMessageStore';
import { loadOlderPage, openChannelHistory, type ChannelHistoryApi } from './historyLoading';
import { createReadStateStore, type ReadStateStore } from './readStateStore';

let messages: StoreApi<ChannelMessageStore>;
let readState: StoreApi<ReadStateStore>;
let api: { [K in keyof ChannelHistoryApi]: ReturnType<typeof vi.fn> };

beforeEach(() => {
  messages = createChannelMessageStore();
  readState = createReadStateStore();
  api = {
    getMessages: vi
      .fn()
      .mockResolvedValue({ messages: [channelMessage('n1'), channelMessage('n2')], hasMore: true, oldestId: 'n1' }),
    getMessageContext: vi
      .fn()
      .mockResolvedValue({ messages: [channelMessage('x1'), channelMessage('x2')], hasOlder: true, messageId: 'x2' }),
  };
});

const deps = () => ({ api: api as unknown as ChannelHistoryApi, messages, readState });
const ids = (channelId = 'c1') => (messages.getState().messages[channelId] ?? []).map((m) => m.id);

describe('opening a channel window', () => {
  it('loads the newest page, clears the count and ends loading', async () => {
    readState.getState().incrementFromMessage('c1', 'm', 't');
    expect(await openChannelHistory('c1', deps())).toBe('normal');
    expect(api.getMessages).toHaveBeenCalledWith('c1', { limit: 50 });
    expect(ids()).toEqual(['n1', 'n2']);
    expect(readState.getState().counts.c1).toBe(0);
    expect(messages.getState()).toMatchObject({ loading: { c1: false }, jumpLoading: false });
  });

  it('serves a pending jump with the context window and highlights the target', async () => {
    messages.getState().queueJumpTarget({ channelId: 'c1', messageId: 'x2', source: 'reply' });
    expect(await openChannelHistory('c1', deps())).toBe('jump');
    expect(api.getMessageContext).toHaveBeenCalledWith('c1', 'x2', { before: 25, after: 25 });
    expect(api.getMessages).not.toHaveBeenCalled();
    expect(messages.getState()).toMatchObject({
      pendingJumpTarget: null,
      highlightedMessageId: 'x2',
      jumpLoading: true,
      hasMore: { c1: true },
      oldestId: { c1: 'x1' },
    });
  });

  it('falls back to the newest page without a highlight when the target cannot be found', async () => {
    api.getMessageContext.mockRejectedValue(new Error('404'));
    messages.getState().queueJumpTarget({ channelId: 'c1', messageId: 'gone', source: 'notification' });
    await openChannelHistory('c1', deps());
    expect(ids()).toEqual(['n1', 'n2']);
    expect(messages.getState()).toMatchObject({
      pendingJumpTarget: null,
      highlightedMessageId: null,
      jumpLoading: false,
    });
  });

  it('keeps the previous list when the newest page fails', async () => {
    messages.getState().setMessages('c1', [channelMessage('old')], false, 'old');
    api.getMessages.mockRejectedValue(new Error('down'));
    await openChannelHistory('c1', deps());
    expect(ids()).toEqual(['old']);
    expect(messages.getState().loading.c1).toBe(false);
  });

  it('ignores a jump target for another channel', async () => {
    messages.getState().queueJumpTarget({ channelId: 'c2', messageId: 'x', source: 'reply' });
    await openChannelHistory('c1', deps());
    expect(api.getMessageContext).not.toHaveBeenCalled();
    expect(messages.getState().pendingJumpTarget?.channelId).toBe('c2');
  });
});

describe('older pages', () => {
  const fetchOlder = () => api.getMessages as unknown as ChannelHistoryApi['getMessages'];

  it.each([
    ['nothing more to load', { hasMore: false, oldestId: 'a' }],
    ['no cursor', { hasMore: true, oldestId: null }],
  ])('is skipped with %s', async (_name, cursor) => {
    messages.getState().setMessages('c1', [channelMessage('a')], cursor.hasMore, cursor.oldestId);
    expect(await loadOlderPage('c1', messages, fetchOlder())).toBe(false);
    expect(api.getMessages).not.toHaveBeenCalled();
  });

  it('is skipped while another load runs, and prepends when it may', async () => {
    messages.getState().setMessages('c1', [channelMessage('n1'), channelMessage('n3')], true, 'n1');
    api.getMessages.mockResolvedValueOnce({
      messages: [channelMessage('n0'), channelMessage('n1')],
      hasMore: false,
      oldestId: 'n0',
    });
    const first = loadOlderPage('c1', messages, fetchOlder());
    expect(await loadOlderPage('c1', messages, fetchOlder())).toBe(false);
    expect(await first).toBe(true);
    expect(api.getMessages).toHaveBeenCalledTimes(1);
    expect(api.getMessages).toHaveBeenCalledWith('c1', { before: 'n1', limit: 50 });
    expect(ids()).toEqual(['n0', 'n1', 'n3']);
    expect(messages.getState().loading.c1).toBe(false);
  });

  it('leaves the list and clears loading when the request fails', async () => {
    messages.getState().setMessages('c1', [channelMessage('n1')], true, 'n1');
    api.getMessages.mockRejectedValueOnce(new Error('down'));
    await expect(loadOlderPage('c1', messages, fetchOlder())).rejects.toThrow('down');
    expect(ids()).toEqual(['n1']);
    expect(messages.getState().loading.c1).toBe(false);
  });
});
