import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../../account/records';
import { registerRealtimeControl, registerVoiceLeave, useAuthStore } from '../../account/session';
import { plainHttp } from '../../account/session/plainHttp';
import { fakeHttp } from '../../test/fakeHttp';
import { UserSettingsDialog } from '../settings/UserSettingsDialog';
import { useSettingsDialogStore } from '../settings/settingsDialogStore';
import { UserPanel } from '../userPanel/UserPanel';

const USER = { id: 'u1', username: 'ayse', displayName: 'Ayşe', avatarUrl: null } as User;

const stopHub = vi.fn(async () => undefined);
const leaveVoice = vi.fn(async () => undefined);

beforeEach(() => {
  stopHub.mockClear();
  leaveVoice.mockClear();
  registerRealtimeControl({ stop: stopHub, restart: async () => undefined });
  registerVoiceLeave(leaveVoice);
  localStorage.setItem('accessToken', 'a');
  localStorage.setItem('refreshToken', 'r');
  localStorage.setItem('user', JSON.stringify(USER));
  useAuthStore.getState().initFromStorage();
});

describe('signing out from the workspace', () => {
  it.each([
    {
      place: "the user panel's menu",
      press: () => {
        render(<UserPanel />);
        fireEvent.click(within(screen.getByRole('region', { name: 'Ayşe' })).getByRole('button', { expanded: false }));
        fireEvent.click(screen.getByRole('menuitem', { name: 'Sign out' }));
      },
    },
    {
      place: 'the settings dialog',
      press: () => {
        act(() => useSettingsDialogStore.getState().open('profile', false));
        render(<UserSettingsDialog />);
        fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
      },
    },
  ])('from $place leaves voice, stops the hub, ends the session and clears the tokens', async ({ press }) => {
    const service = fakeHttp({ 'POST /auth/logout': () => ({ status: 204 }) });
    plainHttp.defaults.adapter = service.adapter;

    press();

    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(false));
    expect(leaveVoice).toHaveBeenCalledTimes(1);
    expect(stopHub).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem('accessToken')).toBeNull();
    expect(localStorage.getItem('refreshToken')).toBeNull();
    expect(useSettingsDialogStore.getState().tab).toBeNull();
    expect(service.requests).toContainEqual(expect.objectContaining({ url: '/auth/logout', body: { token: 'r' } }));
  });
});
