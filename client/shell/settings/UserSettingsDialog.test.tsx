import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useServerStore } from '../../chat/servers/serverStore';
import { useSettingsStore } from '../../foundation/settings/settingsStore';
import { useSettingsDialogStore } from './settingsDialogStore';
import { UserSettingsDialog } from './UserSettingsDialog';

const devices = [
  { kind: 'audioinput', deviceId: 'mic-one-id', label: 'Headset' },
  { kind: 'audioinput', deviceId: 'mic-two-id-long', label: '' },
  { kind: 'audiooutput', deviceId: 'out-1', label: 'Speakers' },
];

beforeEach(() => {
  Object.defineProperty(navigator, 'mediaDevices', {
    configurable: true,
    value: {
      enumerateDevices: vi.fn(async () => devices),
      getUserMedia: vi.fn(async () => Promise.reject(new Error('no capture in tests'))),
      addEventListener: vi.fn(),
      removeEventListener: vi.fn(),
    },
  });
  useSettingsStore.setState({ micDeviceId: 'unplugged', outputDeviceId: null, noiseSuppressionEnabled: true });
});

afterEach(() => {
  act(() => useSettingsDialogStore.getState().close());
  useServerStore.setState({ activeServerId: null });
});

describe('user settings dialog', () => {
  it('opens on the audio page with the device lists, forgetting an unplugged microphone', async () => {
    act(() => useSettingsDialogStore.getState().open());
    render(<UserSettingsDialog />);
    const microphone = await screen.findByRole('combobox', { name: 'Microphone' });
    await waitFor(() => expect(screen.getByRole('option', { name: 'Headset' })).toBeTruthy());
    expect(screen.getByRole('option', { name: 'Microphone mic-two-' })).toBeTruthy();
    expect(useSettingsStore.getState().micDeviceId).toBeNull();
    fireEvent.change(microphone, { target: { value: 'mic-one-id' } });
    expect(useSettingsStore.getState().micDeviceId).toBe('mic-one-id');
    fireEvent.change(screen.getByRole('combobox', { name: 'Speaker' }), { target: { value: '' } });
    expect(useSettingsStore.getState().outputDeviceId).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'RNNoise' }));
    expect(useSettingsStore.getState().noiseSuppressionEnabled).toBe(false);
  });

  it('shows the server tab only while a server is active, and a request for it without one opens profile', () => {
    act(() => useSettingsDialogStore.getState().open('server', false));
    render(<UserSettingsDialog />);
    expect(screen.getByRole('button', { name: 'Profile' }).getAttribute('aria-current')).toBe('page');
    expect(screen.queryByRole('button', { name: 'Server' })).toBeNull();
    act(() => useServerStore.setState({ activeServerId: 's1' }));
    fireEvent.click(screen.getByRole('button', { name: 'Server' }));
    expect(useSettingsDialogStore.getState().tab).toBe('server');
    act(() => useServerStore.setState({ activeServerId: null }));
    expect(useSettingsDialogStore.getState().tab).toBe('profile');
  });

  it('push-to-talk: the shortcut is captured from the keyboard, refused keys say why, and the status shows', async () => {
    useSettingsStore.setState({
      voiceActivationMode: 'open-mic',
      pushToTalkShortcut: 'Alt+Shift+V',
      pushToTalkRegistrationStatus: 'unsupported',
      pushToTalkRegistrationError: 'pushToTalk.desktopOnly',
    });
    act(() => useSettingsDialogStore.getState().open());
    render(<UserSettingsDialog />);
    expect(screen.queryByRole('button', { name: 'Push-to-talk shortcut' })).toBeNull();
    fireEvent.click(await screen.findByRole('button', { name: 'Push to talk' }));
    expect(useSettingsStore.getState().voiceActivationMode).toBe('push-to-talk');
    expect(screen.getByText('Default shortcut: Alt + Shift + V.')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Global push-to-talk only works in the desktop app.');

    const capture = screen.getByRole('button', { name: 'Push-to-talk shortcut' });
    expect(capture.textContent).toBe('Alt + Shift + V');
    fireEvent.click(capture);
    expect(capture.textContent).toBe('Press the key combination now...');
    fireEvent.keyDown(window, { key: 'Shift', shiftKey: true });
    expect(screen.getByRole('status').textContent).toBe('You need to add a primary key too.');
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true, shiftKey: true });
    expect(useSettingsStore.getState().pushToTalkShortcut).toBe('CommandOrControl+Shift+K');
    expect(capture.textContent).toBe('Ctrl + Shift + K');

    fireEvent.click(capture);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getByRole('status').textContent).toBe('Shortcut capture cancelled.');
    expect(capture.textContent).toBe('Ctrl + Shift + K');

    act(() => useSettingsStore.getState().setPushToTalkRegistrationState('registered'));
    fireEvent.click(screen.getByRole('button', { name: 'Use default' }));
    expect(useSettingsStore.getState().pushToTalkShortcut).toBe('Alt+Shift+V');
  });
});
