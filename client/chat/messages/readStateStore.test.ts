import { beforeEach, describe, expect, it } from 'vitest';
import type { StoreApi } from 'zustand';
import { createReadStateStore, type ReadStateStore } from './readStateStore';

let store: StoreApi<ReadStateStore>;
beforeEach(() => {
  store = createReadStateStore();
});

describe('read-state store', () => {
  it('applies server snapshots to the listed text channels only', () => {
    store.getState().applySnapshot({ channelId: 'voice', unreadCount: 3 });
    store.getState().incrementFromMessage('c2', 'old', '2026-01-01T00:00:00Z');
    store.getState().setServerSnapshots(
      ['c1', 'c2'],
      [
        {
          channelId: 'c1',
          unreadCount: -4,
          firstUnreadAt: '',
          lastReadMessageId: 'm9',
          lastReadAt: '2026-01-02T00:00:00Z',
        },
        { channelId: 'elsewhere', unreadCount: 7 },
      ],
    );
    const s = store.getState();
    expect(s.counts).toEqual({ voice: 3, c1: 0, c2: 0 });
    expect(s.lastReadMessageId).toEqual({ c1: 'm9' });
    expect(s.firstUnreadAt).toEqual({});
    expect(s.firstUnreadMessageId).toEqual({});
  });

  it('keeps the first unread marker of the first counted message only', () => {
    const s = store.getState();
    s.incrementFromMessage('c1', 'm1', 't1');
    s.incrementFromMessage('c1', 'm2', 't2');
    expect(store.getState()).toMatchObject({
      counts: { c1: 2 },
      firstUnreadMessageId: { c1: 'm1' },
      firstUnreadAt: { c1: 't1' },
    });
  });

  it('clearing the count keeps the markers', () => {
    store.getState().incrementFromMessage('c1', 'm1', 't1');
    store.getState().clearCount('c1');
    expect(store.getState()).toMatchObject({ counts: { c1: 0 }, firstUnreadMessageId: { c1: 'm1' } });
  });

  it.each([
    // Live messages counted while a reload was on its way: those the snapshot had not seen count
    // on top of it, those it had seen are not counted twice.
    { name: 'a live message newer than the snapshot', live: ['t3'], latest: 't2', count: 4, expected: 5 },
    { name: 'a live message the snapshot already counted', live: ['t2'], latest: 't2', count: 4, expected: 4 },
    { name: 'a snapshot without a newest message mark', live: ['t3'], latest: undefined, count: 4, expected: 4 },
  ])('reload during live counting: $name', ({ live, latest, count, expected }) => {
    live.forEach((createdAt, index) => store.getState().incrementFromMessage('c1', `live${index}`, createdAt));
    store.getState().setServerSnapshots(['c1'], [{ channelId: 'c1', unreadCount: count, latestMessageAt: latest }]);
    expect(store.getState().counts.c1).toBe(expected);
  });

  it('does not count a message again that a snapshot covered or that came twice', () => {
    store.getState().applySnapshot({ channelId: 'c1', unreadCount: 2, latestMessageAt: 't5' });
    store.getState().incrementFromMessage('c1', 'old', 't4');
    store.getState().incrementFromMessage('c1', 'new', 't6');
    store.getState().incrementFromMessage('c1', 'new', 't6');
    expect(store.getState().counts.c1).toBe(3);
  });

  it.each([
    ['clearing a zero count', (s: ReadStateStore) => s.clearCount('c1')],
    ['the same viewport state', (s: ReadStateStore) => s.setViewportState(null, false)],
  ])('%s does not wake subscribers', (_name, operation) => {
    const before = store.getState();
    operation(before);
    expect(store.getState()).toBe(before);
  });
});
