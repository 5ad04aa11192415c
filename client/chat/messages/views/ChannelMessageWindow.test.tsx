import { act, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { channelMessage } from '../../testing/messageFactory';
import { useChannelMessageStore } from '../channelMessageStore';
import type { ChannelReadState } from '../messageRecords';
import { useReadStateStore } from '../readStateStore';
import { ChannelMessageWindow } from './ChannelMessageWindow';
import { installListLayout, removeListLayout } from './listLayoutForTests';

const api = vi.hoisted(() => ({
  getMessages: vi.fn(),
  getMessageContext: vi.fn(),
  updateReadState: vi.fn(),
  getAttachmentAccessUrl: vi.fn(),
}));
vi.mock('../../../account/api', () => ({ messageApi: api, errorMessage: (_error: unknown, key: string) => key }));
vi.mock('../../../realtime', () => ({ joinChannel: vi.fn(async () => {}), leaveChannel: vi.fn(async () => {}) }));

const page = [channelMessage('m1'), channelMessage('m2'), channelMessage('m3')];
const context = [channelMessage('j1'), channelMessage('j2'), channelMessage('j3')];

beforeAll(installListLayout);
afterAll(removeListLayout);

function snapshot(lastReadMessageId: string): ChannelReadState {
  return {
    channelId: 'c1',
    unreadCount: 0,
    lastReadMessageId,
    lastReadAt: null,
    firstUnreadAt: null,
    firstUnreadMessageId: null,
  };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
  api.getMessages.mockResolvedValue({ messages: page, hasMore: false, oldestId: 'm1' });
  api.getMessageContext.mockResolvedValue({ messages: context, hasOlder: true, messageId: 'j2' });
  api.updateReadState.mockImplementation(async (_channelId: string, id: string) => snapshot(id));
});
afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
  useChannelMessageStore.getState().reset();
  useReadStateStore.getState().reset();
});

/** Lets requests answer and a few display frames pass; React renders between the rounds. */
async function settle() {
  for (let round = 0; round < 4; round += 1) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(40);
    });
  }
}

describe('channel message window', () => {
  it('opens on the newest page, acknowledges its last message once, and lets go of the viewport when closed', async () => {
    const view = render(<ChannelMessageWindow serverId="s1" channelId="c1" />);
    await settle();
    expect(screen.getByTestId('message-m3')).toBeTruthy();
    await settle();
    expect(api.updateReadState).toHaveBeenCalledTimes(1);
    expect(api.updateReadState).toHaveBeenCalledWith('c1', 'm3');
    expect(useReadStateStore.getState().lastReadMessageId.c1).toBe('m3');
    expect(useReadStateStore.getState()).toMatchObject({ viewportChannelId: 'c1', viewportAtBottom: true });

    // A live message at the end is acknowledged in turn.
    act(() => useChannelMessageStore.getState().appendMessage(channelMessage('m4')));
    await settle();
    expect(api.updateReadState).toHaveBeenLastCalledWith('c1', 'm4');
    expect(api.updateReadState).toHaveBeenCalledTimes(2);

    view.unmount();
    expect(useReadStateStore.getState()).toMatchObject({ viewportChannelId: null, viewportAtBottom: false });
  });

  it('follows each batch of a burst in the frame that draws it, not a frame later', async () => {
    render(<ChannelMessageWindow serverId="s1" channelId="c1" />);
    await settle();
    const scroller = screen.getByTestId('message-scroller');
    const list = scroller.querySelector<HTMLElement>('.message-timeline__sizer');
    // The list's drawn height, as a layout engine would report it.
    Object.defineProperty(scroller, 'scrollHeight', {
      configurable: true,
      get: () => parseFloat(list?.style.height ?? '0'),
    });

    for (let batch = 0; batch < 3; batch += 1) {
      const before = { top: scroller.scrollTop, height: scroller.scrollHeight };
      act(() => {
        for (let i = 0; i < 30; i += 1)
          useChannelMessageStore.getState().appendMessage(channelMessage(`b${batch}-${i}`));
      });
      // One display frame: the window reads the batch, draws it and moves down by it at once.
      await act(async () => {
        await vi.advanceTimersByTimeAsync(16);
      });
      expect(scroller.scrollHeight).toBeGreaterThan(before.height);
      expect(scroller.scrollTop).toBeGreaterThan(before.top);
    }
  });

  it('serves a pending jump with the context around the message and highlights it for a moment', async () => {
    useChannelMessageStore.getState().queueJumpTarget({ channelId: 'c1', messageId: 'j2', source: 'notification' });
    render(<ChannelMessageWindow serverId="s1" channelId="c1" />);
    await settle();
    expect(api.getMessageContext).toHaveBeenCalledWith('c1', 'j2', { before: 25, after: 25 });
    expect(api.getMessages).not.toHaveBeenCalled();
    expect(screen.getByTestId('message-j2').className).toContain('message-row--highlighted');
    expect(useChannelMessageStore.getState()).toMatchObject({
      pendingJumpTarget: null,
      jumpLoading: false,
      hasMore: { c1: true },
    });

    await act(async () => {
      await vi.advanceTimersByTimeAsync(2600);
    });
    expect(useChannelMessageStore.getState().highlightedMessageId).toBeNull();
    expect(screen.getByTestId('message-j2').className).not.toContain('message-row--highlighted');
  });

  it('falls back to the newest page without a highlight when the jumped-to message cannot be found', async () => {
    api.getMessageContext.mockRejectedValue(new Error('404'));
    useChannelMessageStore.getState().queueJumpTarget({ channelId: 'c1', messageId: 'gone', source: 'reply' });
    render(<ChannelMessageWindow serverId="s1" channelId="c1" />);
    await settle();
    expect(api.getMessages).toHaveBeenCalledWith('c1', { limit: 50 });
    expect(screen.getByTestId('message-m3')).toBeTruthy();
    expect(useChannelMessageStore.getState()).toMatchObject({
      pendingJumpTarget: null,
      jumpLoading: false,
      highlightedMessageId: null,
    });
  });

  it('replaces the list with the context when a jump into the open channel is queued, and only once', async () => {
    render(<ChannelMessageWindow serverId="s1" channelId="c1" />);
    await settle();
    act(() => useChannelMessageStore.getState().queueJumpTarget({ channelId: 'c1', messageId: 'j2', source: 'reply' }));
    await settle();
    expect(screen.getByTestId('message-j2')).toBeTruthy();
    expect(screen.queryByTestId('message-m3')).toBeNull();
    expect(api.getMessages).toHaveBeenCalledTimes(1);
    expect(api.getMessageContext).toHaveBeenCalledTimes(1);
  });
});
