import { beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import { api } from '../../account/api/client';
import { useAuthStore } from '../../account/session';
import { setLocalePreference } from '../../foundation/i18n';
import { fakeHttp, tokenExpiringIn, type Route } from '../../test/fakeHttp';
import { exchangeHandoff, resetHandledCodesForTesting, useLaunchCodeStore } from '../launch/launchCodes';
import { useToastStore } from '../../ui/toasts/toastStore';
import en from '../../foundation/i18n/locales/en.json';
import tr from '../../foundation/i18n/locales/tr.json';
import { renderStaticShell, staticFieldId } from '../boot/staticShellMarkup';
import { ClientRoot } from './ClientRoot';
import { registerSignedInAreasLoader, resetSignedInAreasForTesting } from './signedInAreas';

const USER = { id: 'u1', username: 'ada', displayName: 'Ada', email: 'a@b.c' };

function serve(routes: Record<string, Route>) {
  const service = fakeHttp({ 'GET /servers': () => ({ status: 200, data: [] }), ...routes });
  api.defaults.adapter = service.adapter;
  return service;
}

beforeEach(() => {
  setLocalePreference('en');
  resetHandledCodesForTesting();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useToastStore.setState({ toasts: [] });
  window.history.replaceState(null, '', '/');
  resetSignedInAreasForTesting();
});

describe('client root', () => {
  it('shows a stored session at once, without any sign-in request', async () => {
    localStorage.setItem('accessToken', tokenExpiringIn(3600));
    localStorage.setItem('refreshToken', 'r');
    localStorage.setItem('user', JSON.stringify(USER));
    const service = serve({});
    render(<ClientRoot />);
    // The workspace's panels arrive as their own chunk; the first import transforms them all.
    expect(await screen.findByText('Channel area is waiting', {}, { timeout: 15000 })).toBeTruthy();
    expect(service.requests.filter((request) => request.url.startsWith('/auth/'))).toEqual([]);
  });

  it('shows the sign-in screen without a stored session, and no update screen in a browser', () => {
    serve({});
    render(<ClientRoot />);
    expect(screen.getByRole('heading', { name: 'Sign in' })).toBeTruthy();
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Kapat' })).toBeNull();
  });

  it('keeps a launch invite while signed out and removes both parameters from the address', () => {
    window.history.replaceState(null, '', '/?invite=%20abc%20&code=&tab=1');
    serve({});
    render(<ClientRoot />);
    expect(useLaunchCodeStore.getState().pendingInvite).toBe('abc');
    expect(window.location.search).toBe('?tab=1');
  });

  it('exchanges a handoff code once, however often it arrives', async () => {
    const service = serve({
      'POST /auth/handoff/exchange': () => ({ status: 200, data: { user: USER, accessToken: tokenExpiringIn(3600), refreshToken: 'r' } }),
    });
    await Promise.all([exchangeHandoff('h1', null), exchangeHandoff('h1', null)]);
    await exchangeHandoff('h1', null);
    expect(service.requests.filter((request) => request.url === '/auth/handoff/exchange')).toHaveLength(1);
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });

  it('forgets a failed handoff code so it can be tried again, and says so', async () => {
    let attempt = 0;
    const service = serve({
      'POST /auth/handoff/exchange': () =>
        attempt++ === 0
          ? { status: 400, data: { code: 'auth.handoff_code_invalid' } }
          : { status: 200, data: { user: USER, accessToken: tokenExpiringIn(3600), refreshToken: 'r' } },
    });
    await exchangeHandoff('h2', null);
    expect(useToastStore.getState().toasts.map((toast) => toast.type)).toEqual(['error']);
    await exchangeHandoff('h2', null);
    expect(service.requests.filter((request) => request.url === '/auth/handoff/exchange')).toHaveLength(2);
    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(true));
  });

  it('opens a pending invite right after sign-in', async () => {
    const service = serve({
      'POST /invites/abc/join': () => ({ status: 200, data: { id: 's9', name: 'Nine' } }),
      'GET /servers/s9': () => ({ status: 500 }),
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    useLaunchCodeStore.getState().setPendingInvite('abc');
    render(<ClientRoot />);
    expect(service.requests.some((request) => request.url === '/invites/abc/join')).toBe(false);
    localStorage.setItem('accessToken', tokenExpiringIn(3600));
    useAuthStore.getState().setAuth({ ...USER, avatarUrl: null, status: 'online', isPlatformAdmin: false, allowDirectMessagesFromNonFriends: true }, tokenExpiringIn(3600), 'r');
    await waitFor(() => expect(service.requests.some((request) => request.url === '/invites/abc/join')).toBe(true));
    expect(useLaunchCodeStore.getState().pendingInvite).toBeNull();
  });
});

describe('the signed-in areas', () => {
  it('keeps a stored session on the loading card, with no workspace request, until the areas are in', async () => {
    localStorage.setItem('accessToken', tokenExpiringIn(3600));
    localStorage.setItem('refreshToken', 'r');
    localStorage.setItem('user', JSON.stringify(USER));
    let install: () => void = () => undefined;
    registerSignedInAreasLoader(() => new Promise<void>((resolve) => (install = resolve)));
    const service = serve({});
    render(<ClientRoot />);
    expect(screen.getByRole('status').textContent).toContain('Getting your workspace ready');
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(service.requests.filter((request) => request.url === '/servers')).toEqual([]);
    install();
    expect(await screen.findByText('Channel area is waiting', {}, { timeout: 15000 })).toBeTruthy();
  });

  it('loads them after the first frame even while signed out, once', async () => {
    const load = vi.fn(async () => undefined);
    registerSignedInAreasLoader(load);
    serve({});
    render(<ClientRoot />);
    expect(screen.getByRole('heading', { name: 'Sign in' })).toBeTruthy();
    await waitFor(() => expect(load).toHaveBeenCalledTimes(1));
  });
});

describe('taking the static first screen over', () => {
  it('moves what was typed into the form, with the focus and caret, and removes the static screens', () => {
    document.body.insertAdjacentHTML('beforeend', renderStaticShell({ en, tr }, '0'));
    const identifier = document.getElementById(staticFieldId('en', 'identifier')) as HTMLInputElement;
    identifier.value = 'early-bird';
    identifier.focus();
    identifier.setSelectionRange(5, 5);
    serve({});
    render(<ClientRoot />);
    const field = screen.getByLabelText('Username or email') as HTMLInputElement;
    expect(field.value).toBe('early-bird');
    expect(document.activeElement).toBe(field);
    expect(field.selectionStart).toBe(5);
    expect(document.getElementById('static-shell')).toBeNull();
  });
});
