import { describe, expect, it, vi } from 'vitest';
import type { ModerationLogEntry } from '../../account/records';
import { createModerationStore } from './moderationStore';

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => {
    resolve = res;
  });
  return { promise, resolve };
}

const entry = (id: string) => ({ id, actionType: 'kick' }) as ModerationLogEntry;

describe('moderation lists', () => {
  it('keep the newest load when an earlier answer arrives later', async () => {
    const early = deferred<ModerationLogEntry[]>();
    const late = deferred<ModerationLogEntry[]>();
    const getModerationLogs = vi.fn().mockReturnValueOnce(early.promise).mockReturnValueOnce(late.promise);
    const store = createModerationStore({ getModerationLogs, getBans: vi.fn(), clearMemberBan: vi.fn() });
    const first = store.getState().loadLogs('s1');
    const second = store.getState().loadLogs('s1');

    late.resolve([entry('new'), entry('old')]);
    await second;
    expect(store.getState().logs.s1.map((item) => item.id)).toEqual(['new', 'old']);
    expect(store.getState().loading.has('logs:s1')).toBe(false);

    early.resolve([entry('old')]);
    await first;
    expect(store.getState().logs.s1.map((item) => item.id)).toEqual(['new', 'old']);
  });

  it('stays loading while a newer load is still on its way', async () => {
    const early = deferred<ModerationLogEntry[]>();
    const late = deferred<ModerationLogEntry[]>();
    const getModerationLogs = vi.fn().mockReturnValueOnce(early.promise).mockReturnValueOnce(late.promise);
    const store = createModerationStore({ getModerationLogs, getBans: vi.fn(), clearMemberBan: vi.fn() });
    const first = store.getState().loadLogs('s1');
    void store.getState().loadLogs('s1');
    early.resolve([entry('old')]);
    await first;
    expect(store.getState().loading.has('logs:s1')).toBe(true);
    expect(store.getState().logs.s1).toBeUndefined();
    late.resolve([]);
  });
});
