import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../../account/api/client';
import { useServerStore } from '../../../chat/servers/serverStore';
import { server } from '../../../chat/testing/communityFactory';
import { fakeHttp, tokenExpiringIn, type Route } from '../../../test/fakeHttp';
import { navigation } from '../../../chat/navigation/appNavigation';
import { AddServerDialog } from './AddServerDialog';
import { useAddServerDialogStore } from './addServerDialogStore';
import { inviteCodeFromText } from '../../../chat/invites/inviteCodeText';

vi.mock('../../../chat/navigation/appNavigation', () => ({
  navigation: { openServer: vi.fn(async () => undefined), openHome: vi.fn() },
}));

describe('invite code from typed text', () => {
  it.each([
    ['abc123', 'abc123'],
    ['  abc123 \n', 'abc123'],
    ['', null],
    ['   ', null],
    ['https://murmika.example/en/invite/Zx9?utm=1#top', 'Zx9'],
    ['murmika://invite/Zx9', 'Zx9'],
    ['MURMIKA://INVITE/Zx9/', 'Zx9'],
    ['see Invite/q-1 please', 'q-1 please'],
    ['https://murmika.example/en/invite/', 'https://murmika.example/en/invite/'],
  ])('%j gives %j', (text, code) => {
    expect(inviteCodeFromText(text)).toBe(code);
  });
});

describe('join tab', () => {
  const joined = server('s9', { name: 'Joined place' });

  function openJoinTab(routes: Record<string, Route>) {
    const http = fakeHttp(routes);
    api.defaults.adapter = http.adapter;
    useAddServerDialogStore.getState().openAddServer('join');
    render(<AddServerDialog />);
    return http;
  }

  const field = () => screen.getByRole('textbox', { name: 'Invite code' });
  const submit = () => screen.getByRole('button', { name: /Join server|Validating/ });

  beforeEach(() => {
    localStorage.setItem('accessToken', tokenExpiringIn(3600));
    useServerStore.getState().reset();
    useServerStore.getState().setServers([server('s1')]);
    vi.mocked(navigation.openServer).mockClear();
  });

  it('joins the code of a pasted link, lists and opens the server, and closes', async () => {
    const http = openJoinTab({ 'POST /invites/Zx9/join': () => ({ status: 200, data: joined }) });
    expect((submit() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field(), { target: { value: ' https://murmika.example/tr/invite/Zx9?x=1 ' } });
    fireEvent.click(submit());
    await waitFor(() => expect(useAddServerDialogStore.getState().open).toBe(false));
    expect(http.requests.map((request) => `${request.method} ${request.url}`)).toEqual(['POST /invites/Zx9/join']);
    expect(useServerStore.getState().servers.map((entry) => entry.id)).toEqual(['s1', 's9']);
    expect(navigation.openServer).toHaveBeenCalledWith('s9');
  });

  it.each([
    {
      name: 'a known service error',
      answer: { status: 404, data: { code: 'invites.not_found' } },
      text: 'Invite not found.',
    },
    { name: 'an error without a code', answer: { status: 500, data: {} }, text: 'The invite code is invalid.' },
  ])('shows $name under the field and stays open', async ({ answer, text }) => {
    openJoinTab({ 'POST /invites/bad/join': () => answer });
    fireEvent.change(field(), { target: { value: 'bad' } });
    fireEvent.click(submit());
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    expect(useAddServerDialogStore.getState().open).toBe(true);
    expect(useServerStore.getState().servers).toHaveLength(1);
    expect((submit() as HTMLButtonElement).disabled).toBe(false);
  });

  it('cannot be closed while the join runs', async () => {
    let answer!: (value: { status: number; data: unknown }) => void;
    openJoinTab({ 'POST /invites/slow/join': () => new Promise((resolve) => (answer = resolve)) });
    fireEvent.change(field(), { target: { value: 'slow' } });
    fireEvent.click(submit());
    await screen.findByRole('button', { name: 'Validating...' });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(useAddServerDialogStore.getState().open).toBe(true);
    answer({ status: 200, data: joined });
    await waitFor(() => expect(useAddServerDialogStore.getState().open).toBe(false));
  });
});
