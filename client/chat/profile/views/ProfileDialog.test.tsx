import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ProfileSummary } from '../../../account/records';
import { normalizeUser } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { setLocalePreference } from '../../../foundation/i18n';
import { useServerStore } from '../../servers/serverStore';
import { useProfileDialogStore } from '../profileDialogStore';
import { ProfileDialog } from './ProfileDialog';

const saved: string[] = [];
vi.mock('../../members/sessionMembers', () => ({
  noteOperations: {
    load: async () => 'likes chess',
    save: async (_userId: string, text: string) => {
      saved.push(text);
      return text;
    },
  },
}));

const summary = (patch: Partial<ProfileSummary>): ProfileSummary => ({
  userId: 'p',
  username: 'deniz',
  displayName: 'Deniz',
  status: 'idle',
  isBot: false,
  isCurrentUser: false,
  isFriend: false,
  mutualServers: [{ id: 's1', name: 'Guild' }],
  mutualFriends: [],
  ...patch,
});

afterEach(() => {
  act(() => {
    useProfileDialogStore.getState().close();
    useAuthStore.setState({ user: null, isAuthenticated: false });
  });
});

describe('profile dialog', () => {
  it("shows another person's server nickname, mutual tabs and note, and saves a changed note on close", async () => {
    setLocalePreference('en');
    act(() => {
      useAuthStore.setState({
        user: normalizeUser({ id: 'me', username: 'me', displayName: 'Me' }),
        isAuthenticated: true,
      });
      useServerStore.setState({
        members: {
          s1: [
            {
              userId: 'p',
              username: 'deniz',
              displayName: 'Deniz',
              nickname: 'Captain',
              status: 'idle',
              roleIds: [],
              isMuted: false,
              isTextMuted: false,
              mentionsEnabled: true,
              joinedAt: '2026-01-01T00:00:00Z',
              isBot: false,
            },
          ],
        },
      });
      useProfileDialogStore.setState({ request: { userId: 'p', serverId: 's1' }, summary: summary({}) });
    });
    render(<ProfileDialog />);
    expect(screen.getByRole('dialog', { name: 'Deniz' })).toBeTruthy();
    expect(screen.getByText('In this server: Captain')).toBeTruthy();
    expect(screen.getByTestId('profile-friend-badge').textContent).toBe('Not a friend');
    expect(screen.getByRole('button', { name: 'Add friend' })).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Mutual Servers' }));
    expect(screen.getByText('Guild')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Mutual Friends' }));
    expect(screen.getByText('You have no friends in common.')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'User Info' }));
    const note = await screen.findByDisplayValue('likes chess');
    fireEvent.change(note, { target: { value: 'likes go' } });
    fireEvent.click(screen.getByRole('button', { name: 'Close profile' }));
    await vi.waitFor(() => expect(saved).toContain('likes go'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows one\'s own profile without actions, note or the "mutual" wording', () => {
    setLocalePreference('en');
    act(() => {
      useAuthStore.setState({
        user: normalizeUser({ id: 'p', username: 'deniz', displayName: 'Deniz' }),
        isAuthenticated: true,
      });
      useProfileDialogStore.setState({
        request: { userId: 'p', serverId: null },
        summary: summary({ isCurrentUser: true }),
      });
    });
    render(<ProfileDialog />);
    expect(screen.queryByTestId('profile-friend-badge')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Message' })).toBeNull();
    expect(screen.queryByRole('textbox', { name: 'Note' })).toBeNull();
    expect(screen.getByRole('tab', { name: 'Servers' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Friends' })).toBeTruthy();
  });
});
