import { beforeEach, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { setLocalePreference } from '../../foundation/i18n';
import { ConnectionBanner, type BannerHubStatus } from './ConnectionBanner';

beforeEach(() => setLocalePreference('en'));

it.each<[BannerHubStatus, string | null, string, boolean]>([
  ['connected', null, '', false],
  ['connecting', 'Reconnecting', 'Connecting...', true],
  ['disconnected', 'Connection lost', 'Reconnect', false],
  ['error', 'Connection lost', 'Reconnect', false],
])('%s', (status, title, button, disabled) => {
  render(<ConnectionBanner status={status} />);
  if (title === null) {
    expect(screen.queryByRole('status')).toBeNull();
    return;
  }
  expect(screen.getByText(title)).toBeTruthy();
  const action = screen.getByRole('button', { name: button }) as HTMLButtonElement;
  expect(action.disabled).toBe(disabled);
});
