import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { normalizeUser } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { useFriendsStore } from '../../../chat/friends/friendsStore';
import { setLocalePreference } from '../../../foundation/i18n';
import { useToastStore } from '../../../ui/toasts/toastStore';
import { ProfileTab } from '../ProfileTab';

afterEach(() => {
  act(() => {
    useAuthStore.setState({ user: null, isAuthenticated: false });
    useFriendsStore.getState().reset();
    useToastStore.setState({ toasts: [] });
  });
});

describe('profile page', () => {
  it('offers saving only for a name with letters, follows the stored name, and lists blocked people', () => {
    setLocalePreference('en');
    act(() => {
      useAuthStore.setState({
        user: normalizeUser({ id: 'u1', username: 'ayse', displayName: 'Ayşe' }),
        isAuthenticated: true,
      });
      useFriendsStore.getState().applyOverview({
        friends: [],
        incomingRequests: [],
        outgoingRequests: [],
        blockedUsers: [{ userId: 'u2', username: 'mert', displayName: 'Mert', blockedAt: '2026-01-05T10:00:00Z' }],
        blockedByUsers: [],
      });
    });
    render(<ProfileTab />);
    const field = screen.getByRole('textbox', { name: 'Display name' });
    expect((field as HTMLInputElement).value).toBe('Ayşe');
    fireEvent.change(field, { target: { value: '   ' } });
    expect(screen.getByRole('button', { name: 'Save profile' }).hasAttribute('disabled')).toBe(true);
    act(() => useAuthStore.getState().updateUser({ displayName: 'Ayşe K.' }));
    expect((field as HTMLInputElement).value).toBe('Ayşe K.');
    expect(screen.getByRole('button', { name: 'Remove avatar' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByText('1 person')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Remove block Mert' })).toBeTruthy();
    expect(screen.getByText(/Blocked: /)).toBeTruthy();
  });

  it('outside the desktop app checking for updates only says the updater is not configured', () => {
    setLocalePreference('en');
    render(<ProfileTab />);
    expect(screen.getByTestId('settings-app-version').textContent).toBe(
      'Current version v0.1.0. Once the updater endpoint and public key are configured, updates will appear here.',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual([
      'The updater is not configured yet.',
    ]);
  });
});
