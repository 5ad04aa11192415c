import { describe, expect, it, vi } from 'vitest';
import type { ConversationSummary } from '../../account/records';
import { t } from '../../foundation/i18n';
import { conversationMessage } from '../testing/messageFactory';
import {
  HISTORY_LOAD_FAILED_KEY,
  loadOlderConversationPage,
  OLDER_LOAD_FAILED_KEY,
  openConversationHistory,
  type ConversationHistoryDeps,
} from './conversationHistory';
import { createConversationStore } from './conversationStore';

function setup(overrides: Partial<ConversationHistoryDeps> = {}) {
  const errors: string[] = [];
  const deps: ConversationHistoryDeps = {
    conversations: createConversationStore(),
    getConversation: vi.fn().mockResolvedValue({ id: 'd1' } as ConversationSummary),
    getMessages: vi.fn().mockResolvedValue({ messages: [conversationMessage('2')], hasMore: true, oldestId: '2' }),
    markConversationRead: vi.fn(),
    storeSummary: vi.fn(),
    refreshVoiceParticipants: vi.fn(),
    notifyError: (text) => errors.push(text),
    ...overrides,
  };
  return { deps, errors };
}

describe('conversation history', () => {
  it('opens: marks read, stores the summary and the newest page, refreshes the call roster', async () => {
    const { deps, errors } = setup();
    await openConversationHistory('d1', deps);
    const state = deps.conversations.getState();
    expect(state).toMatchObject({ activeConversationId: 'd1', loading: { d1: false }, hasMore: { d1: true } });
    expect(state.messages.d1.map((m) => m.id)).toEqual(['2']);
    expect(deps.getMessages).toHaveBeenCalledWith('d1', { limit: 50 });
    expect(deps.markConversationRead).toHaveBeenCalledWith('d1');
    expect(deps.storeSummary).toHaveBeenCalledWith({ id: 'd1' });
    expect(deps.refreshVoiceParticipants).toHaveBeenCalledWith('d1');
    expect(errors).toEqual([]);
  });

  it('tells the user when the history cannot be loaded', async () => {
    const { deps, errors } = setup({ getConversation: vi.fn().mockRejectedValue(new Error('403')) });
    await openConversationHistory('d1', deps);
    expect(errors).toEqual([t(HISTORY_LOAD_FAILED_KEY)]);
    expect(deps.conversations.getState().loading.d1).toBe(false);
  });

  it('tells the user when an older page fails and keeps the list', async () => {
    const { deps, errors } = setup();
    await openConversationHistory('d1', deps);
    vi.mocked(deps.getMessages).mockRejectedValueOnce(new Error('down'));
    expect(await loadOlderConversationPage('d1', deps)).toBe(false);
    expect(errors).toEqual([t(OLDER_LOAD_FAILED_KEY)]);
    expect(deps.conversations.getState().messages.d1.map((m) => m.id)).toEqual(['2']);
  });
});
