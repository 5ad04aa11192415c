import { beforeEach, describe, expect, it } from 'vitest';
import { voiceParticipantFromRecord } from '../account/records/voiceParticipant';
import { applyChannelRosters, applyConversationRoster } from './voiceRosters';
import { useVoiceStore } from './voiceStore';

beforeEach(() => useVoiceStore.getState().resetAll());

describe('room rosters from the service', () => {
  it('gives every voice channel of a snapshot its list, leaving other channels, dropping entries without a user', () => {
    useVoiceStore.getState().upsertChannelParticipant('other', voiceParticipantFromRecord({ userId: 'kept' }));
    applyChannelRosters({
      v1: [
        { userId: 'u1', displayName: 'A' },
        { userId: '', displayName: '' },
      ],
      v2: [],
    });
    const lists = useVoiceStore.getState().channelParticipants;
    expect(lists.v1).toEqual([voiceParticipantFromRecord({ userId: 'u1', displayName: 'A' })]);
    expect(lists.v2).toEqual([]);
    expect(lists.other.map((p) => p.userId)).toEqual(['kept']);
  });

  it('replaces one conversation call roster', () => {
    applyConversationRoster('d1', [{ userId: 'u1', displayName: 'Ayşe' }]);
    applyConversationRoster('d2', []);
    const lists = useVoiceStore.getState().conversationParticipants;
    expect(lists.d1.map((p) => p.displayName)).toEqual(['Ayşe']);
    expect(lists.d2).toEqual([]);
  });
});
