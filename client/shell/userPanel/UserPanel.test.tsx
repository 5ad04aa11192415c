import { fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../account/session';
import type { User } from '../../account/records';
import { applyPresencePreference } from '../../realtime';
import { UserPanel } from './UserPanel';

vi.mock('../../realtime', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../realtime')>()),
  applyPresencePreference: vi.fn(async () => undefined),
}));

const user = (overrides: Partial<User> = {}) =>
  ({ id: 'u1', username: 'ayse', displayName: 'Ayşe Yılmaz', avatarUrl: null, ...overrides }) as User;

beforeEach(() => vi.mocked(applyPresencePreference).mockClear());

describe('user panel', () => {
  it('shows the user, one link-quality badge and the status picker that applies the choice', () => {
    useAuthStore.setState({ user: user(), isAuthenticated: true });
    render(<UserPanel />);
    const panel = screen.getByRole('region', { name: 'Ayşe Yılmaz' });
    expect(within(panel).getByText('A')).toBeTruthy();
    expect(within(screen.getByTestId('latency-indicator')).getByRole('img').getAttribute('aria-label')).toBeTruthy();
    fireEvent.click(within(panel).getByRole('button', { expanded: false }));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Meşgul' }));
    expect(applyPresencePreference).toHaveBeenCalledWith('dnd');
  });

  it('falls back to the username when the display name is empty', () => {
    useAuthStore.setState({ user: user({ displayName: '' }), isAuthenticated: true });
    render(<UserPanel />);
    expect(screen.getByRole('region', { name: 'ayse' })).toBeTruthy();
  });
});
