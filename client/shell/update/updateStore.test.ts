import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setLocalePreference } from '../../foundation/i18n';
import { formatByteSize } from './byteSize';
import { setUpdaterPortForTesting, useUpdateStore, type UpdaterPort } from './updateStore';

function port(overrides: Partial<UpdaterPort>): UpdaterPort {
  return { enabled: () => true, check: async () => null, install: async () => undefined, ...overrides };
}

beforeEach(() => {
  setLocalePreference('en');
  useUpdateStore.setState({
    phase: 'idle',
    version: null,
    detail: '',
    progress: null,
    downloadedBytes: 0,
    totalBytes: null,
  });
});

describe('start-up update', () => {
  it('never leaves idle when the updater is not configured', async () => {
    const check = vi.fn();
    setUpdaterPortForTesting(port({ enabled: () => false, check }));
    await useUpdateStore.getState().run();
    expect(useUpdateStore.getState().phase).toBe('idle');
    expect(check).not.toHaveBeenCalled();
  });

  it.each([
    ['no update', port({}), 'idle'],
    ['a failed check is silent', port({ check: async () => Promise.reject('offline') }), 'idle'],
    ['an update installs', port({ check: async () => ({ version: '0.2.0', notes: '  Fixes  ' }) }), 'downloading'],
    [
      'a failed install offers a retry',
      port({
        check: async () => ({ version: '0.2.0' }),
        install: async () => Promise.reject('Güncelleme indirilemedi.'),
      }),
      'error',
    ],
  ])('%s', async (_name, updater, phase) => {
    setUpdaterPortForTesting(updater);
    await useUpdateStore.getState().run();
    expect(useUpdateStore.getState().phase).toBe(phase);
  });

  it('shows the trimmed notes while installing and the fallback text after a failure', async () => {
    let fail: (reason: unknown) => void = () => undefined;
    setUpdaterPortForTesting(
      port({
        check: async () => ({ version: '0.2.0', notes: '  Fixes  ' }),
        install: () => new Promise((_resolve, reject) => (fail = reject)),
      }),
    );
    const running = useUpdateStore.getState().run();
    await vi.waitFor(() => expect(useUpdateStore.getState().detail).toBe('Fixes'));
    fail('boom');
    await running;
    expect(useUpdateStore.getState().detail).toBe('There was a problem downloading the update. Please try again.');
  });

  it('leaves the window alone for an install it did not start', () => {
    useUpdateStore.getState().applyProgress({ kind: 'started', version: '0.2.0', contentLength: 2048 });
    expect(useUpdateStore.getState().phase).toBe('idle');
  });

  it('maps download progress', () => {
    const { applyProgress } = useUpdateStore.getState();
    useUpdateStore.setState({ phase: 'downloading' });
    applyProgress({ kind: 'started', version: '0.2.0', contentLength: 2048 });
    expect(useUpdateStore.getState()).toMatchObject({ phase: 'downloading', progress: 0, totalBytes: 2048 });
    applyProgress({ kind: 'progress', downloadedBytes: 1024 });
    expect(useUpdateStore.getState()).toMatchObject({ progress: 0.5, detail: '1.0 KB / 2.0 KB downloaded' });
    applyProgress({ kind: 'progress', downloadedBytes: 4096 });
    expect(useUpdateStore.getState().progress).toBe(1);
    useUpdateStore.setState({ totalBytes: null });
    applyProgress({ kind: 'progress', downloadedBytes: 10 });
    expect(useUpdateStore.getState()).toMatchObject({ progress: null, detail: '10 B downloaded' });
    applyProgress({ kind: 'finished' });
    expect(useUpdateStore.getState().progress).toBe(1);
  });
});

it.each([
  [0, '0 B'],
  [-4, '0 B'],
  [Number.POSITIVE_INFINITY, '0 B'],
  [1023, '1023 B'],
  [1024, '1.0 KB'],
  [1_048_576, '1.0 MB'],
  [5 * 1024 ** 3, '5.0 GB'],
])('byte size %s', (bytes, text) => {
  expect(formatByteSize(bytes)).toBe(text);
});
