import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useToastStore } from '../ui/toasts/toastStore';
import { RING_LIFETIME_MS, ringConversationCall } from './callRing';
import { voiceParticipantFromRecord } from '../account/records/voiceParticipant';
import { useVoiceStore } from './voiceStore';

const caller = voiceParticipantFromRecord({ userId: 'u2', displayName: 'Ada' });
const shown = () => useToastStore.getState().toasts.map((toast) => toast.message);

beforeEach(() => {
  vi.useFakeTimers();
  useToastStore.setState({ toasts: [] });
  useVoiceStore.getState().resetAll();
});
afterEach(() => {
  // Rings still pending end with their lifetime.
  vi.advanceTimersByTime(RING_LIFETIME_MS);
  vi.useRealTimers();
});

function ring(conversationId = 'd1', join = vi.fn()) {
  ringConversationCall(conversationId, `ring ${conversationId}`, [
    { label: 'Join', run: join },
    { label: 'Decline', run: () => undefined },
  ]);
  return join;
}

describe('a call ring', () => {
  it('outlives a plain notice and ends unanswered after its own lifetime', () => {
    ring();
    vi.advanceTimersByTime(5000);
    expect(shown()).toEqual(['ring d1']);
    vi.advanceTimersByTime(RING_LIFETIME_MS);
    expect(shown()).toEqual([]);
  });

  it.each([
    [
      'the caller hangs up',
      () => {
        useVoiceStore.getState().upsertConversationParticipant('d1', caller);
        useVoiceStore.getState().removeConversationParticipant('d1', 'u2');
      },
    ],
    ['the user is in that call by another way', () => useVoiceStore.getState().setActiveConversation('d1')],
  ])('goes away when %s', (_name, change) => {
    ring();
    change();
    expect(shown()).toEqual([]);
  });

  it('stays while another conversation changes, and answering joins the call it names', () => {
    const join = ring('d1');
    useVoiceStore.getState().upsertConversationParticipant('g1', caller);
    useVoiceStore.getState().removeConversationParticipant('g1', 'u2');
    useVoiceStore.getState().setActiveConversation('g1');
    expect(shown()).toEqual(['ring d1']);
    useToastStore.getState().toasts[0].actions?.[0].run();
    expect(join).toHaveBeenCalledTimes(1);
    expect(shown()).toEqual([]);
  });

  it('replaces an earlier ring of the same conversation only', () => {
    ring('d1');
    ring('d2');
    ring('d1');
    expect(shown().sort()).toEqual(['ring d1', 'ring d2']);
  });
});
