import { act, render } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { channelMessage } from '../../testing/messageFactory';
import { createChannelMessageStore } from '../channelMessageStore';
import { useFrameBatchedHistory } from './useFrameBatchedHistory';

afterEach(() => vi.useRealTimers());

it('draws a burst of live messages once per frame, with every message of the burst', () => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
  const store = createChannelMessageStore();
  store.getState().setMessages('c1', [channelMessage('first')], false, 'first');
  const drawn: number[] = [];
  function Probe() {
    const history = useFrameBatchedHistory(store, 'c1');
    drawn.push(history.messages.length);
    return null;
  }
  render(<Probe />);
  const rendersBefore = drawn.length;

  act(() => {
    for (let i = 0; i < 500; i += 1) store.getState().appendMessage(channelMessage(`live-${i}`));
  });
  expect(drawn.at(-1)).toBe(1);

  act(() => vi.advanceTimersToNextFrame());
  expect(drawn.at(-1)).toBe(501);
  expect(drawn.length - rendersBefore).toBe(1);

  // Another channel's messages do not wake this window.
  act(() => {
    store.getState().appendMessage(channelMessage('elsewhere', { channelId: 'c2' }));
    vi.advanceTimersToNextFrame();
  });
  expect(drawn.length - rendersBefore).toBe(1);
});
