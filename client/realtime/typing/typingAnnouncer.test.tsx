import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { createTypingAnnouncer, useTypingAnnouncer } from './typingAnnouncer';

describe('outgoing typing', () => {
  it('announces at most once per 2 s however fast the keystrokes come', () => {
    let now = 0;
    const send = vi.fn();
    const announcer = createTypingAnnouncer(send, () => now);
    for (const at of [0, 300, 1999, 2000, 2100, 3999, 4000]) {
      now = at;
      announcer.keystroke();
    }
    expect(send).toHaveBeenCalledTimes(3);
  });

  it('starts afresh when the composer moves to another channel, and stays quiet without one', () => {
    const send = vi.fn();
    const { result, rerender } = renderHook(({ id }) => useTypingAnnouncer(id, send), {
      initialProps: { id: 'c1' as string | null },
    });
    result.current.keystroke();
    result.current.keystroke();
    rerender({ id: 'c2' });
    result.current.keystroke();
    rerender({ id: null });
    result.current.keystroke();
    expect(send.mock.calls).toEqual([['c1'], ['c2']]);
  });
});
