import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { ConversationSummary } from '../../../account/records';
import { voiceParticipantFromRecord } from '../../../account/records/voiceParticipant';
import { useVoiceStore } from '../../../voice/voiceStore';
import { useConversationStore } from '../../conversations/conversationStore';
import { ConversationList } from './ConversationList';

const summary = (id: string, updatedAt: string): ConversationSummary => ({
  id,
  type: 'direct',
  members: [],
  updatedAt,
});

afterEach(() => {
  useConversationStore.getState().reset();
  useVoiceStore.getState().resetAll();
});

describe('conversation list header', () => {
  it.each([
    ['nobody in a call', () => undefined, '2 conversations • 0 with active voice'],
    [
      'someone else in a call',
      () =>
        useVoiceStore
          .getState()
          .upsertConversationParticipant('d1', voiceParticipantFromRecord({ userId: 'u2', displayName: 'Ada' })),
      '2 conversations • 1 with active voice',
    ],
    [
      'the user in a call',
      () => useVoiceStore.getState().setActiveConversation('d2'),
      '2 conversations • 1 with active voice',
    ],
  ])('counts the conversations with a call: %s', (_name, arrange, expected) => {
    useConversationStore.getState().upsertConversationSummary(summary('d1', '2026-01-01T10:00:00Z'));
    useConversationStore.getState().upsertConversationSummary(summary('d2', '2026-01-01T11:00:00Z'));
    arrange();
    render(<ConversationList />);
    expect(screen.getByText(expected)).toBeTruthy();
  });
});
