import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLinkPreviewWatcher, LINK_PREVIEW_DELAY_MS, type LinkPreviewState } from './linkPreviewWatcher';

describe('link preview while composing', () => {
  let states: LinkPreviewState[];
  let signals: AbortSignal[];
  const resolve = vi.fn(async (url: string, signal: AbortSignal) => {
    signals.push(signal);
    if (url.includes('bad')) throw new Error('no preview');
    return { url, title: 'Title' };
  });

  beforeEach(() => {
    vi.useFakeTimers();
    states = [];
    signals = [];
    resolve.mockClear();
  });
  afterEach(() => vi.useRealTimers());

  const watcher = () => createLinkPreviewWatcher({ resolve, publish: (state) => states.push(state) });

  it('resolves once the link has stayed the same for the delay', async () => {
    const w = watcher();
    w.update('see https://a.example');
    w.update('see https://a.example now');
    await vi.advanceTimersByTimeAsync(LINK_PREVIEW_DELAY_MS - 1);
    expect(resolve).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(resolve).toHaveBeenCalledTimes(1);
    expect(states.at(-1)).toEqual({
      status: 'ready',
      link: 'https://a.example',
      preview: { url: 'https://a.example', title: 'Title' },
    });
  });

  it('drops a pending lookup when the link changes, and shows nothing after a failure', async () => {
    const w = watcher();
    w.update('https://a.example');
    await vi.advanceTimersByTimeAsync(100);
    w.update('https://bad.example');
    await vi.advanceTimersByTimeAsync(LINK_PREVIEW_DELAY_MS);
    expect(resolve.mock.calls.map((call) => call[0])).toEqual(['https://bad.example']);
    expect(states.at(-1)).toEqual({ status: 'none' });
  });

  it('cancels the request in flight when the composer goes away, and ignores commands', async () => {
    resolve.mockImplementationOnce((_url, signal) => {
      signals.push(signal);
      return new Promise(() => undefined);
    });
    const w = watcher();
    w.update('https://a.example');
    await vi.advanceTimersByTimeAsync(LINK_PREVIEW_DELAY_MS);
    w.dispose();
    expect(signals[0].aborted).toBe(true);
    const c = watcher();
    c.update('/roll https://a.example');
    await vi.advanceTimersByTimeAsync(LINK_PREVIEW_DELAY_MS);
    expect(resolve).toHaveBeenCalledTimes(1);
  });
});
