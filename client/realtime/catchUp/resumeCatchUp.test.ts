import { describe, expect, it, vi } from 'vitest';
import type { ChannelMessage } from '../../account/records';
import { catchUpAfterResume } from './resumeCatchUp';

const msg = (id: string, content = id): ChannelMessage =>
  ({
    id,
    channelId: 'c1',
    authorId: 'a',
    authorUsername: 'a',
    authorDisplayName: 'A',
    content,
    createdAt: '2026-01-01T00:00:00.000Z',
    isDeleted: false,
    attachments: [],
    reactions: [],
  }) as ChannelMessage;

describe('catching up after a reconnect', () => {
  it('appends what was sent while down and refreshes what was edited, without duplicates', async () => {
    const held = new Map([['m1', msg('m1')], ['m2', msg('m2')]]);
    const sink = {
      hasMessage: (_scope: string, id: string) => held.has(id),
      appendMessage: vi.fn((m: ChannelMessage) => held.set(m.id, m)),
      updateMessage: vi.fn((m: ChannelMessage) => held.set(m.id, m)),
    };
    await catchUpAfterResume({
      onScreen: () => ({ channelId: 'c1', conversationId: null }),
      newestChannelPage: async () => [msg('m2', 'edited'), msg('m3'), msg('m4')],
      newestConversationPage: vi.fn(),
      channelMessages: () => sink,
      conversationMessages: () => undefined,
      warn: vi.fn(),
    });
    expect(sink.appendMessage.mock.calls.map(([m]) => m.id)).toEqual(['m3', 'm4']);
    expect(held.get('m2')?.content).toBe('edited');
    expect([...held.keys()]).toEqual(['m1', 'm2', 'm3', 'm4']);
  });

  it('leaves the stores alone and only logs when the page cannot be fetched', async () => {
    const warn = vi.fn();
    const sink = { hasMessage: () => false, appendMessage: vi.fn(), updateMessage: vi.fn() };
    await catchUpAfterResume({
      onScreen: () => ({ channelId: 'c1', conversationId: null }),
      newestChannelPage: async () => Promise.reject(new Error('offline')),
      newestConversationPage: vi.fn(),
      channelMessages: () => sink,
      conversationMessages: () => undefined,
      warn,
    });
    expect(sink.appendMessage).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledTimes(1);
  });
});
