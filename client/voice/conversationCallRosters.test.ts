import { beforeEach, describe, expect, it } from 'vitest';
import { voiceParticipantFromRecord } from './voiceParticipant';
import { applyChannelRosters, loadConversationCallRosters } from './conversationCallRosters';
import { useVoiceStore } from './voiceStore';

beforeEach(() => useVoiceStore.getState().resetAll());

describe('room rosters from the service', () => {
  it('fills each conversation call and skips the ones whose read failed', async () => {
    useVoiceStore.getState().upsertConversationParticipant('d2', voiceParticipantFromRecord({ userId: 'kept' }));
    await loadConversationCallRosters(['d1', 'd2', 'd3'], async (id) => {
      if (id === 'd2') throw new Error('403');
      return id === 'd1' ? [{ userId: 'u1', displayName: 'Ayşe', avatarUrl: null }] : [];
    });
    const lists = useVoiceStore.getState().conversationParticipants;
    expect(lists.d1.map((p) => p.displayName)).toEqual(['Ayşe']);
    expect(lists.d2.map((p) => p.userId)).toEqual(['kept']);
    expect(lists.d3).toEqual([]);
  });

  it('gives every voice channel of a server its list and drops entries without a user', () => {
    applyChannelRosters({ v1: [{ userId: 'u1', displayName: 'A' }, { userId: '' }], v2: [] });
    const lists = useVoiceStore.getState().channelParticipants;
    expect(lists.v1).toEqual([voiceParticipantFromRecord({ userId: 'u1', displayName: 'A' })]);
    expect(lists.v2).toEqual([]);
  });
});
