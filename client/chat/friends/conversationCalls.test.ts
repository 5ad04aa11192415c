import { describe, expect, it, vi } from 'vitest';
import { callConversation, type ConversationCallDeps } from './conversationCalls';

function deps(options: { activeCallId?: string | null; joinSucceeds?: boolean; pingFails?: boolean } = {}) {
  let active = options.activeCallId ?? null;
  const calls: string[] = [];
  const d = {
    activeCallId: () => active,
    join: vi.fn(async (id: string) => {
      calls.push(`join ${id}`);
      if (options.joinSucceeds !== false) active = id;
    }),
    leave: vi.fn(async () => undefined),
    ping: vi.fn(async (id: string) => {
      calls.push(`ping ${id}`);
      if (options.pingFails) throw new Error('refused');
    }),
    refresh: vi.fn(async (id: string) => {
      calls.push(`refresh ${id}`);
    }),
    notices: { success: vi.fn(), error: vi.fn() },
    translate: (key: string) => key,
  } satisfies ConversationCallDeps;
  return { d, calls };
}

describe('calling in a conversation', () => {
  it.each([
    {
      name: 'starts a direct call: join, ring, refresh',
      setup: {},
      type: 'direct' as const,
      calls: ['join d1', 'ping d1', 'refresh d1'],
      success: 'social.conversationCenter.directCallSent',
      error: null,
    },
    {
      name: 'rings a group again without rejoining a call the user is in',
      setup: { activeCallId: 'd1' },
      type: 'group' as const,
      calls: ['ping d1', 'refresh d1'],
      success: 'social.conversationCenter.groupCallSent',
      error: null,
    },
    {
      name: 'moves from another call into this one before ringing',
      setup: { activeCallId: 'other' },
      type: 'direct' as const,
      calls: ['join d1', 'ping d1', 'refresh d1'],
      success: 'social.conversationCenter.directCallSent',
      error: null,
    },
    {
      name: 'rings nobody when the join failed (the session already said so)',
      setup: { joinSucceeds: false },
      type: 'direct' as const,
      calls: ['join d1'],
      success: null,
      error: null,
    },
    {
      name: 'reports a refused ring and still refreshes the call list',
      setup: { pingFails: true },
      type: 'direct' as const,
      calls: ['join d1', 'ping d1', 'refresh d1'],
      success: null,
      error: 'social.callNotificationFailed',
    },
  ])('$name', async ({ setup, type, calls: expected, success, error }) => {
    const { d, calls } = deps(setup);
    await callConversation({ id: 'd1', type }, d);
    expect(calls).toEqual(expected);
    if (success) expect(d.notices.success).toHaveBeenCalledWith(success);
    else expect(d.notices.success).not.toHaveBeenCalled();
    if (error) expect(d.notices.error).toHaveBeenCalledWith(error);
    else expect(d.notices.error).not.toHaveBeenCalled();
  });
});
