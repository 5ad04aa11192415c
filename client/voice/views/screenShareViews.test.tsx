import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand';
import type { Channel } from '../../account/records';
import { useAuthStore } from '../../account/session';
import { useSettingsStore } from '../../foundation/settings/settingsStore';
import type { ScreenShare, ScreenSharePreferences } from '../screenShareRecords';
import { voiceParticipantFromRecord } from '../../account/records/voiceParticipant';
import { connectVoiceCommunity, type VoiceCommunityState } from '../voiceCommunity';
import { useVoiceStore } from '../voiceStore';
import { LiveBadge } from './LiveBadge';
import { ScreenShareDialog } from './ScreenShareDialog';
import { useScreenShareDialogStore } from './screenShareDialogStore';
import { ScreenShareView } from './ScreenShareView';
import { shareAudioLineKey } from './shareStatus';
import { UserShareControls } from './UserShareControls';

const actions = vi.hoisted(() => ({
  startScreenShare: vi.fn(async () => undefined),
  stopScreenShare: vi.fn(async () => undefined),
  restartScreenShare: vi.fn(async () => undefined),
  leaveVoiceChannelFromView: vi.fn(async () => undefined),
}));
vi.mock('../voiceActions', async (original) => ({
  ...(await original<typeof import('../voiceActions')>()),
  ...actions,
}));
vi.mock('../displayCapture', () => ({ isScreenShareSupported: () => true }));

const lounge = { id: 'v1', serverId: 's1', name: 'Lounge', type: 'voice', position: 0 } as Channel;
const share = (fields: Partial<ScreenShare> = {}): ScreenShare => ({
  userId: 'u2',
  displayName: 'Ali',
  label: 'Screen share',
  surfaceLabel: 'Screen',
  isLocal: false,
  videoTrack: null,
  audioTrack: null,
  ...fields,
});
const audio = {} as never;

beforeEach(() => {
  Object.values(actions).forEach((mock) => mock.mockClear());
  useVoiceStore.getState().resetAll();
  useScreenShareDialogStore.getState().close();
  useSettingsStore.setState({ localMutedUsersByServer: {}, memberVolumesByServer: {} });
  useAuthStore.setState({
    user: { id: 'me', username: 'me', displayName: 'Me', avatarUrl: null } as never,
    isAuthenticated: true,
  });
  connectVoiceCommunity(
    createStore<VoiceCommunityState>()(() => ({
      activeServerId: 's1',
      activeTextChannelId: null,
      channels: { s1: [lounge] },
      members: {},
      setActiveChannel: () => undefined,
    })),
  );
});

function inChannel({ canShareScreen = true, shares = [] as ScreenShare[] } = {}) {
  const voice = useVoiceStore.getState();
  voice.setActiveChannel('v1');
  voice.setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen });
  voice.setParticipants([voiceParticipantFromRecord({ userId: 'me' }), voiceParticipantFromRecord({ userId: 'u2' })]);
  voice.setScreenShares(shares);
}

describe('share dialog', () => {
  const prefs = (includeAudio: boolean): ScreenSharePreferences => ({
    resolution: '1080p',
    frameRate: 30,
    includeAudio,
  });
  it.each([
    { sharing: true, hasAudio: true, includeAudio: false, line: 'screenShare.modal.audioLiveActive' },
    { sharing: true, hasAudio: false, includeAudio: true, line: 'screenShare.modal.audioRequestedMissing' },
    { sharing: true, hasAudio: false, includeAudio: false, line: 'screenShare.modal.audioOff' },
    { sharing: false, hasAudio: false, includeAudio: true, line: 'screenShare.modal.audioWillRequest' },
    { sharing: false, hasAudio: false, includeAudio: false, line: 'screenShare.modal.audioVideoOnly' },
  ])(
    'audio line when sharing $sharing, with audio $hasAudio, asked $includeAudio',
    ({ sharing, hasAudio, includeAudio, line }) => {
      const own = sharing ? share({ isLocal: true, audioTrack: hasAudio ? audio : null }) : null;
      expect(shareAudioLineKey(own, prefs(includeAudio))).toBe(line);
    },
  );

  it('offers the start in a voice channel and closes once the own share is live', async () => {
    inChannel();
    actions.startScreenShare.mockImplementationOnce(async () => {
      useVoiceStore.getState().setScreenShares([share({ userId: 'me', isLocal: true })]);
    });
    act(() => useScreenShareDialogStore.getState().show());
    render(<ScreenShareDialog />);
    const dialog = screen.getByRole('dialog', { name: 'Screen share' });
    expect(within(dialog).getByText('Connected channel: Lounge')).toBeTruthy();
    expect(within(dialog).getByText('Selected profile: 1080p • 30 FPS')).toBeTruthy();
    expect(within(dialog).getByText('Ready')).toBeTruthy();
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Start stream' })));
    expect(actions.startScreenShare).toHaveBeenCalledWith(false);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('without the permission says so and keeps the start disabled', () => {
    inChannel({ canShareScreen: false });
    act(() => useScreenShareDialogStore.getState().show());
    render(<ScreenShareDialog />);
    expect(screen.getByText(/You do not have permission to start a screen share in this channel, but/)).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Start stream' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('a profile change while live restarts the share; the system audio line follows the source', () => {
    inChannel({
      shares: [share({ userId: 'me', isLocal: true, label: 'Full screen share', surfaceLabel: 'Full screen' })],
    });
    act(() => useScreenShareDialogStore.getState().show());
    render(<ScreenShareDialog />);
    expect(screen.getByText('Full screen is currently visible to other participants.')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: /60 FPS/ }));
    expect(useVoiceStore.getState().screenSharePreferences.frameRate).toBe(60);
    expect(actions.restartScreenShare).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('switch'));
    expect(
      screen.getByText('System audio was requested, but this source did not provide an audio track.'),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'End stream' }));
    expect(actions.stopScreenShare).toHaveBeenCalledWith(false);
  });
});

describe('share view', () => {
  it('another person’s share: title, audio note, and Back to chat', () => {
    inChannel({ shares: [share({ audioTrack: audio })] });
    useVoiceStore.getState().setActiveScreenShare('u2');
    useSettingsStore.setState({ localMutedUsersByServer: { s1: ['u2'] } });
    render(<ScreenShareView serverId="s1" channel={lounge} share={useVoiceStore.getState().screenShares[0]} />);
    expect(screen.getByRole('heading', { name: 'Ali is live' })).toBeTruthy();
    expect(screen.getByText('Screen · Lounge')).toBeTruthy();
    expect(screen.getByText('Video is being prepared')).toBeTruthy();
    expect(screen.getByText('The stream audio is muted only for you.')).toBeTruthy();
    expect(screen.getByText('Voice channel: 2 people')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Fullscreen' }));
    expect(screen.getByTestId('share-view').className).toContain('share-view--focused');
    fireEvent.click(screen.getByRole('button', { name: 'Back to chat' }));
    expect(useVoiceStore.getState().activeScreenShareUserId).toBeNull();
  });

  it('the own share: settings and end, no Back to chat, the video attached and muted', () => {
    const attached: HTMLMediaElement[] = [];
    const track = { attach: (element: HTMLMediaElement) => attached.push(element), detach: vi.fn() } as never;
    inChannel({ shares: [share({ userId: 'me', isLocal: true, videoTrack: track })] });
    const view = render(
      <ScreenShareView serverId="s1" channel={lounge} share={useVoiceStore.getState().screenShares[0]} />,
    );
    expect(screen.getByRole('heading', { name: 'You are live' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Back to chat' })).toBeNull();
    expect(attached[0].muted).toBe(true);
    expect(screen.getByTestId('share-video')).toBe(attached[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Stream settings' }));
    expect(useScreenShareDialogStore.getState().open).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Leave channel' }));
    expect(actions.leaveVoiceChannelFromView).toHaveBeenCalledWith('s1');
    view.unmount();
    expect(attached[0].isConnected).toBe(false);
  });
});

describe('share entry points', () => {
  it('the LIVE badge watches a share and a second press stops watching', () => {
    inChannel({ shares: [share()] });
    render(<LiveBadge userId="u2" />);
    const badge = screen.getByRole('button', { name: 'LIVE · View stream' });
    fireEvent.click(badge);
    expect(useVoiceStore.getState().activeScreenShareUserId).toBe('u2');
    expect(badge.getAttribute('title')).toBe('Hide stream');
    fireEvent.click(badge);
    expect(useVoiceStore.getState().activeScreenShareUserId).toBeNull();
  });

  it.each([
    {
      name: 'may share',
      canShareScreen: true,
      sharing: false,
      title: 'Ekran paylaşımı başlat',
      disabled: false,
      stop: false,
    },
    {
      name: 'may not share',
      canShareScreen: false,
      sharing: false,
      title: 'Bu kanalda yayın açma iznin yok',
      disabled: true,
      stop: false,
    },
    { name: 'sharing', canShareScreen: true, sharing: true, title: 'Yayın ayarlarını aç', disabled: false, stop: true },
  ])('the user panel share button when the user $name', ({ canShareScreen, sharing, title, disabled, stop }) => {
    inChannel({ canShareScreen, shares: sharing ? [share({ userId: 'me', isLocal: true })] : [] });
    render(<UserShareControls />);
    const button = screen.getByRole('button', { name: 'Ekran paylaşımı' }) as HTMLButtonElement;
    expect(button.title).toBe(title);
    expect(button.disabled).toBe(disabled);
    expect(screen.queryByRole('button', { name: 'Yayını bitir' }) !== null).toBe(stop);
  });

  it('no share button in a conversation call', () => {
    useVoiceStore.getState().setActiveConversation('c1');
    render(<UserShareControls />);
    expect(screen.queryByRole('button', { name: 'Ekran paylaşımı' })).toBeNull();
  });
});
