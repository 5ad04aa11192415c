import { describe, expect, it, vi } from 'vitest';
import type { ChannelMessage } from '../../account/records';
import { catchUpAfterResume, MAX_CATCH_UP_PAGES, type CatchUpDependencies } from './resumeCatchUp';

const msg = (n: number, content = `m${n}`): ChannelMessage =>
  ({
    id: `m${n}`,
    channelId: 'c1',
    authorId: 'a',
    authorUsername: 'a',
    authorDisplayName: 'A',
    content,
    createdAt: new Date(Date.UTC(2026, 0, 1) + n * 1000).toISOString(),
    isDeleted: false,
    attachments: [],
    reactions: [],
  }) as ChannelMessage;

/** The service's channel: messages m1..mN, pages of `size`, newest page first. */
function service(total: number, size = 3) {
  const all = Array.from({ length: total }, (_, i) => msg(i + 1));
  const channelPage = vi.fn(async (_channelId: string, before: string | null) => {
    const end = before === null ? all.length : all.findIndex((m) => m.id === before);
    const start = Math.max(0, end - size);
    return { messages: all.slice(start, end), hasMore: start > 0 };
  });
  return { all, channelPage };
}

/** A held history: ids in order, placed by time like the store. */
function heldSink(initial: ChannelMessage[]) {
  let list = [...initial];
  return {
    ids: () => list.map((m) => m.id),
    content: (id: string) => list.find((m) => m.id === id)?.content,
    sink: {
      hasMessage: (_scope: string, id: string) => list.some((m) => m.id === id),
      holdsMessages: () => list.length > 0,
      appendMessage: vi.fn((m: ChannelMessage) => {
        const at = list.findIndex((other) => other.createdAt > m.createdAt);
        list = at < 0 ? [...list, m] : [...list.slice(0, at), m, ...list.slice(at)];
      }),
      updateMessage: vi.fn((m: ChannelMessage) => {
        list = list.map((other) => (other.id === m.id ? m : other));
      }),
      replaceMessages: vi.fn((_scope: string, messages: readonly ChannelMessage[]) => {
        list = [...messages];
      }),
    },
  };
}

function deps(overrides: Partial<CatchUpDependencies>): CatchUpDependencies {
  return {
    onScreen: () => ({ channelId: 'c1', conversationId: null, serverId: null }),
    channelPage: vi.fn(),
    conversationPage: vi.fn(),
    channelMessages: () => undefined,
    conversationMessages: () => undefined,
    reloadReadStates: vi.fn(async () => undefined),
    warn: vi.fn(),
    ...overrides,
  };
}

describe('catching up after a reconnect', () => {
  it.each([
    { name: 'a gap within the newest page', total: 5, held: [1, 2, 3], pages: 1 },
    { name: 'a gap of several pages, fetched back to the last held message', total: 12, held: [1, 2], pages: 4 },
    { name: 'live messages that came first keep the gap before them', total: 9, held: [1, 2, 8, 9], pages: 3 },
    { name: 'nothing held yet: the newest page only', total: 9, held: [], pages: 1 },
  ])('$name', async ({ total, held, pages }) => {
    const { all, channelPage } = service(total);
    const store = heldSink(held.map((n) => msg(n)));
    await catchUpAfterResume(deps({ channelPage, channelMessages: () => store.sink }));
    const expected = held.length === 0 ? all.slice(-3) : all.slice(held[0] - 1);
    expect(store.ids()).toEqual(expected.map((m) => m.id));
    expect(channelPage).toHaveBeenCalledTimes(pages);
  });

  it('takes the service copy of held messages (edits) without duplicates', async () => {
    const store = heldSink([msg(1), msg(2)]);
    await catchUpAfterResume(
      deps({
        channelPage: async () => ({ messages: [msg(2, 'edited'), msg(3), msg(4)], hasMore: true }),
        channelMessages: () => store.sink,
      }),
    );
    expect(store.ids()).toEqual(['m1', 'm2', 'm3', 'm4']);
    expect(store.content('m2')).toBe('edited');
  });

  it('replaces the history with the newest pages when the gap is too long to bridge', async () => {
    const { all, channelPage } = service(MAX_CATCH_UP_PAGES * 3 + 10);
    const store = heldSink([msg(1)]);
    await catchUpAfterResume(deps({ channelPage, channelMessages: () => store.sink }));
    expect(channelPage).toHaveBeenCalledTimes(MAX_CATCH_UP_PAGES);
    expect(store.sink.replaceMessages).toHaveBeenCalledWith('c1', all.slice(-MAX_CATCH_UP_PAGES * 3), true);
    expect(store.ids()).not.toContain('m1');
  });

  it('reloads the unread counts of the server on screen', async () => {
    const reloadReadStates = vi.fn(async () => undefined);
    await catchUpAfterResume(
      deps({ onScreen: () => ({ channelId: null, conversationId: null, serverId: 's1' }), reloadReadStates }),
    );
    expect(reloadReadStates).toHaveBeenCalledWith('s1');
  });

  it('leaves the stores alone and only logs when the page cannot be fetched', async () => {
    const warn = vi.fn();
    const store = heldSink([msg(1)]);
    await catchUpAfterResume(
      deps({ channelPage: async () => Promise.reject(new Error('offline')), channelMessages: () => store.sink, warn }),
    );
    expect(store.sink.appendMessage).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledTimes(1);
  });
});
