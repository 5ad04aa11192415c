import { act, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import type { ConversationSummary } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { useToastStore } from '../../../ui/toasts/toastStore';
import { readStateTabs } from '../../messages/readStateSharing';
import { installListLayout, removeListLayout } from '../../messages/views/listLayoutForTests';
import { conversationMessage } from '../../testing/messageFactory';
import { useConversationStore } from '../conversationStore';
import { ConversationMessageWindow } from './ConversationMessageWindow';

const api = vi.hoisted(() => ({
  getConversation: vi.fn(),
  getMessages: vi.fn(),
  getVoiceParticipants: vi.fn(async () => []),
  markConversationAsRead: vi.fn(async () => {}),
}));
vi.mock('../../../account/api', () => ({
  conversationApi: api,
  notificationApi: { markConversationAsRead: api.markConversationAsRead },
  messageApi: { getAttachmentAccessUrl: vi.fn() },
  errorMessage: (_error: unknown, key: string) => key,
}));
const hub = vi.hoisted(() => ({ joinConversation: vi.fn(async () => {}), leaveConversation: vi.fn(async () => {}) }));
vi.mock('../../../realtime', () => hub);
vi.mock('../../../voice/voiceRosters', () => ({ applyConversationRoster: vi.fn() }));

const summary: ConversationSummary = {
  id: 'd1',
  type: 'direct',
  members: [
    { userId: 'me', username: 'ayse', displayName: 'Ayşe', avatarUrl: null, status: 'online', isOwner: false },
    { userId: 'u2', username: 'mert', displayName: 'Mert Kaya', avatarUrl: null, status: 'online', isOwner: false },
  ],
  updatedAt: '2026-01-01T00:00:00.000Z',
};

beforeAll(installListLayout);
afterAll(removeListLayout);
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
  api.getConversation.mockResolvedValue(summary);
  useAuthStore.setState({ user: { id: 'me', username: 'ayse', displayName: 'Ayşe', email: 'a@x.test', avatarUrl: null, status: 'online', isPlatformAdmin: false, allowDirectMessagesFromNonFriends: true }, isAuthenticated: true });
});
afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
  useConversationStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

async function settle() {
  for (let round = 0; round < 4; round += 1) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(40);
    });
  }
}

it('opens with every header, the lead block once the history is complete, and leaves the hub group when closed', async () => {
  api.getMessages.mockResolvedValue({
    messages: [conversationMessage('1', { authorId: 'u2', authorDisplayName: 'Mert Kaya' }), conversationMessage('2', { authorId: 'u2', authorDisplayName: 'Mert Kaya' })],
    hasMore: false,
    oldestId: '1',
  });
  const shared = vi.spyOn(readStateTabs, 'shareConversationRead');
  const view = render(<ConversationMessageWindow conversationId="d1" />);
  await settle();
  expect(hub.joinConversation).toHaveBeenCalledWith('d1');
  expect(api.markConversationAsRead).toHaveBeenCalledWith('d1');
  // The account's other tabs read it at once too.
  expect(shared).toHaveBeenCalledWith('d1');
  shared.mockRestore();
  expect(screen.getByTestId('message-2').className).toContain('message-row--header');
  expect(screen.getByText('Direct message line with @mert')).toBeTruthy();
  expect(screen.getByRole('log', { name: 'Mert Kaya' })).toBeTruthy();
  view.unmount();
  expect(hub.leaveConversation).toHaveBeenCalledWith('d1');
});

it('tells the user when the history cannot be loaded', async () => {
  api.getMessages.mockRejectedValue(new Error('500'));
  render(<ConversationMessageWindow conversationId="d1" />);
  await settle();
  expect(useToastStore.getState().toasts.map((toast) => toast.message)).toContain('Conversation history could not be loaded.');
});
