import { beforeEach, describe, expect, it } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { api } from '../../account/api/client';
import { useAuthStore } from '../../account/session';
import { setLocalePreference } from '../../foundation/i18n';
import { fakeHttp, tokenExpiringIn, type Route } from '../../test/fakeHttp';
import { SignInScreen } from './SignInScreen';
import { useSignInStore } from './signInStore';

const CATALOG = {
  documents: [
    {
      slug: 'terms',
      version: '3',
      title: 'Terms of Use',
      requiredForRegistration: true,
      sections: [{ title: 'Scope', paragraphs: ['Read me'], bullets: ['One'] }],
      eyebrow: 'Legal',
      summary: 'Sum',
      updatedAt: '2026-01-01',
    },
    { slug: 'privacy', version: '1', title: 'Privacy Notice', requiredForRegistration: true, sections: [] },
    { slug: 'cookies', version: '1', title: 'Cookie Notes', requiredForRegistration: false, sections: [] },
  ],
};
const AUTH = { user: { id: 'u1', username: 'ada' }, accessToken: tokenExpiringIn(3600), refreshToken: 'r' };

function serve(routes: Record<string, Route>) {
  const service = fakeHttp(routes);
  api.defaults.adapter = service.adapter;
  return service;
}

beforeEach(() => {
  setLocalePreference('en');
  useSignInStore.setState({
    mode: 'login',
    catalogStatus: 'idle',
    requiredDocuments: [],
    accepted: {},
    submitting: false,
    error: null,
    legalError: null,
  });
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

async function fillRegistration(user: ReturnType<typeof userEvent.setup>) {
  await user.type(screen.getByLabelText('Username'), 'Ada.Lovelace');
  await user.type(screen.getByLabelText('Email'), 'ada@example.org');
  await user.type(screen.getByLabelText('Password'), 'analytical');
}

describe('sign-in screen', () => {
  it('registers only after every required agreement is accepted at its current version', async () => {
    const service = serve({
      'GET /legal/catalog': () => ({ status: 200, data: CATALOG }),
      'POST /auth/register': () => ({ status: 201, data: AUTH }),
    });
    const user = userEvent.setup({ delay: null });
    render(<SignInScreen />);
    await user.click(screen.getByRole('button', { name: 'Sign up' }));
    await screen.findByText('Terms of Use');
    expect(screen.queryByText('Cookie Notes')).toBeNull();
    await fillRegistration(user);
    expect((screen.getByLabelText('Username') as HTMLInputElement).value).toBe('ada.lovelace');

    await user.click(screen.getByRole('checkbox', { name: 'Terms of Use' }));
    await user.click(screen.getByRole('button', { name: 'Create account' }));
    expect(screen.getByRole('alert').textContent).toBe(
      'You must accept every current agreement to complete registration.',
    );
    expect(service.requests.some((request) => request.url === '/auth/register')).toBe(false);

    await user.click(screen.getByRole('checkbox', { name: 'Privacy Notice' }));
    await user.click(screen.getByRole('button', { name: 'Create account' }));
    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(true));
    const register = service.requests.find((request) => request.url === '/auth/register');
    expect(register?.body).toEqual({
      username: 'ada.lovelace',
      email: 'ada@example.org',
      password: 'analytical',
      acceptedLegalDocuments: [
        { slug: 'terms', version: '3' },
        { slug: 'privacy', version: '1' },
      ],
    });
  });

  it('asks to retry while the agreements are not loaded, and reports a catalog failure', async () => {
    serve({ 'GET /legal/catalog': () => ({ status: 503, data: {} }) });
    const user = userEvent.setup({ delay: null });
    render(<SignInScreen />);
    await user.click(screen.getByRole('button', { name: 'Sign up' }));
    await screen.findByText('Agreements could not be loaded.');
    await fillRegistration(user);
    await user.click(screen.getByRole('button', { name: 'Create account' }));
    expect(screen.getByText('Please try again while the agreements are loading.')).toBeTruthy();
  });

  it('opens an agreement with its sections', async () => {
    serve({ 'GET /legal/catalog': () => ({ status: 200, data: CATALOG }) });
    const user = userEvent.setup({ delay: null });
    render(<SignInScreen />);
    await user.click(screen.getByRole('button', { name: 'Sign up' }));
    await user.click(await screen.findByRole('button', { name: 'Open: Terms of Use' }));
    const dialog = screen.getByRole('dialog');
    expect(dialog.textContent).toContain('Version 3');
    expect(dialog.textContent).toContain('Read me');
    expect(dialog.textContent).toContain('One');
  });

  it('carries the typed e-mail into the identifier and clears errors when switching mode', async () => {
    serve({
      'GET /legal/catalog': () => ({ status: 200, data: CATALOG }),
      'POST /auth/login': () => ({ status: 401, data: { code: 'auth.invalid_credentials' } }),
    });
    const user = userEvent.setup({ delay: null });
    render(<SignInScreen />);
    await user.click(screen.getByRole('button', { name: 'Sign up' }));
    await user.type(screen.getByLabelText('Email'), 'ada@example.org');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    expect((screen.getByLabelText('Username or email') as HTMLInputElement).value).toBe('ada@example.org');
    await user.type(screen.getByLabelText('Password'), 'wrong-password');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    await screen.findByText('The username or password is incorrect.');
    await user.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(screen.queryByText('The username or password is incorrect.')).toBeNull();
  });

  it('shows the version tag', () => {
    render(<SignInScreen />);
    expect(screen.getByText('v0.1.0')).toBeTruthy();
  });
});
