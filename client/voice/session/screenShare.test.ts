import { RoomEvent, Track } from 'livekit-client';
import { beforeEach, describe, expect, it } from 'vitest';
import { FakeParticipant } from '../testing/fakeRoom';
import { sessionOnFakeRoom } from '../testing/sessionHarness';
import { useVoiceStore } from '../voiceStore';

beforeEach(() => useVoiceStore.getState().resetAll());

const voice = () => useVoiceStore.getState();
const texts = (toasts: { text: string }[]) => toasts.map((toast) => toast.text);

describe('starting a share', () => {
  it.each([
    {
      name: 'without a room',
      join: null,
      grant: {},
      supported: true,
      toast: { type: 'info', text: 'You need to be in a voice channel first to start a stream.' },
    },
    {
      name: 'in a conversation call',
      join: 'conversation',
      grant: {},
      supported: true,
      toast: { type: 'info', text: 'You need to be in a voice channel first to start a stream.' },
    },
    {
      name: 'without the permission',
      join: 'channel',
      grant: { canShareScreen: false },
      supported: true,
      toast: { type: 'info', text: 'You do not have permission to start a screen share in this channel.' },
    },
    {
      name: 'without display capture',
      join: 'channel',
      grant: {},
      supported: false,
      toast: { type: 'error', text: 'Screen sharing is not supported on this device.' },
    },
  ] as const)('is refused $name', async ({ join, grant, supported, toast }) => {
    const { session, room, toasts } = sessionOnFakeRoom({ grant, supported });
    if (join === 'channel') await session.joinVoiceChannel('voice-1');
    if (join === 'conversation') await session.joinConversationVoice('conv-1');
    toasts.length = 0;
    await session.startScreenShare(false);
    expect(toasts).toEqual([toast]);
    expect(room.localParticipant.screenShareCalls).toEqual([]);
    expect(voice().screenShareStarting).toBe(false);
  });

  it('captures with the chosen profile, lists the own share and switches the centre to it', async () => {
    const { session, room, toasts } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    voice().setScreenSharePreferences({ resolution: '720p', frameRate: 60, includeAudio: false });
    await session.startScreenShare(false);
    expect(room.localParticipant.screenShareCalls[0]).toMatchObject({
      enabled: true,
      capture: { resolution: { width: 1280, height: 720, frameRate: 60 }, contentHint: 'motion', audio: false },
      publish: { screenShareEncoding: { maxBitrate: 4_000_000, maxFramerate: 60 } },
    });
    expect(voice().screenShares).toMatchObject([
      { userId: 'me', isLocal: true, surfaceLabel: 'Full screen', label: 'Full screen share' },
    ]);
    expect(voice().activeScreenShareUserId).toBe('me');
    expect(voice().participants.find((p) => p.userId === 'me')).toMatchObject({
      isScreenSharing: true,
      screenShareLabel: 'Full screen',
    });
    expect(toasts.at(-1)).toEqual({ type: 'success', text: 'The stream started.' });
  });

  it.each([
    { name: 'a closed picker', error: new DOMException('closed', 'AbortError'), toasts: [] },
    { name: 'a refused capture', error: new DOMException('denied', 'NotAllowedError'), toasts: [] },
    { name: 'a broken capture', error: new Error('encoder gone'), toasts: ['Screen sharing could not be started.'] },
  ])('after $name leaves no share', async ({ error, toasts: expected }) => {
    const { session, room, toasts } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    toasts.length = 0;
    room.localParticipant.screenShareFailure = error;
    await session.startScreenShare(false);
    expect(texts(toasts)).toEqual(expected);
    expect(voice().screenShares).toEqual([]);
    expect(voice().screenShareStarting).toBe(false);
  });

  it('a source without audio is shared as video only', async () => {
    const { session, room } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    voice().setScreenSharePreferences({ resolution: '1080p', frameRate: 30, includeAudio: true });
    room.localParticipant.sourceHasAudio = false;
    await session.startScreenShare(true);
    expect(room.localParticipant.screenShareCalls[0].capture).toMatchObject({ audio: true, systemAudio: 'include' });
    expect(voice().screenShares).toMatchObject([{ userId: 'me', audioTrack: null }]);
  });
});

describe('ending a share', () => {
  it('stop ends it with its toast; a restart goes through the picker again without toasts', async () => {
    const { session, room, toasts } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    await session.startScreenShare(true);
    toasts.length = 0;
    await session.restartScreenShare();
    expect(room.localParticipant.screenShareCalls.map((call) => call.enabled)).toEqual([true, false, true]);
    expect(toasts).toEqual([]);
    await session.stopScreenShare(false);
    expect(voice().screenShares).toEqual([]);
    expect(voice().activeScreenShareUserId).toBeNull();
    expect(texts(toasts)).toEqual(['The stream ended.']);
  });

  it('ended from the system’s own control, the list follows and its audio does not go on alone', async () => {
    const { session, room } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    voice().setScreenSharePreferences({ resolution: '1080p', frameRate: 30, includeAudio: true });
    await session.startScreenShare(true);
    const local = room.localParticipant;
    const audio = local.screenPublications.get(Track.Source.ScreenShareAudio)!;
    // The platform stops the capture: the media library unpublishes the video only.
    const video = local.screenPublications.get(Track.Source.ScreenShare)!;
    local.screenPublications.delete(Track.Source.ScreenShare);
    room.emit(RoomEvent.LocalTrackUnpublished, video, local);
    expect(voice().screenShares).toEqual([]);
    expect(voice().activeScreenShareUserId).toBeNull();
    expect(local.unpublished).toContain(audio.track);
  });

  it('a leave stops the share silently first', async () => {
    const { session, room, toasts } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    await session.startScreenShare(true);
    toasts.length = 0;
    await session.leaveActiveVoiceSession();
    expect(room.localParticipant.screenShareCalls.at(-1)?.enabled).toBe(false);
    expect(toasts).toEqual([]);
    expect(voice().screenShares).toEqual([]);
  });

  it('losing the screen right mid-call ends the own share and says why', async () => {
    const { session, room, toasts } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    await session.startScreenShare(true);
    toasts.length = 0;
    room.localParticipant.permissions = { canPublish: true, canPublishSources: [2] } as never;
    room.emit(RoomEvent.ParticipantPermissionsChanged, undefined, room.localParticipant);
    await Promise.resolve();
    expect(voice().canShareScreen).toBe(false);
    expect(room.localParticipant.screenShareCalls.at(-1)?.enabled).toBe(false);
    expect(texts(toasts)).toEqual(['You do not have permission to start a screen share in this channel.']);
  });
});

describe('other people’s shares', () => {
  it('are listed as they publish; one stopping while watched returns the centre to the channel', async () => {
    const { session, room } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    const ali = new FakeParticipant('ali', 'Ali').withMicrophone();
    room.addRemote(ali);
    ali.withScreenShare({ audio: true });
    room.emit(RoomEvent.TrackPublished, ali.getTrackPublication(Track.Source.ScreenShare), ali);
    expect(voice().screenShares).toMatchObject([
      { userId: 'ali', displayName: 'Ali', isLocal: false, surfaceLabel: 'Screen' },
    ]);
    expect(voice().participants.find((p) => p.userId === 'ali')?.isScreenSharing).toBe(true);
    voice().setActiveScreenShare('ali');

    const publication = ali.getTrackPublication(Track.Source.ScreenShare);
    ali.screenPublications.clear();
    room.emit(RoomEvent.TrackUnpublished, publication, ali);
    expect(voice().screenShares).toEqual([]);
    expect(voice().activeScreenShareUserId).toBeNull();
    expect(voice().participants.find((p) => p.userId === 'ali')?.isScreenSharing).toBe(false);
  });

  it('share audio plays at the person’s own volume, like their voice', async () => {
    const { session, room } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    const ali = new FakeParticipant('ali', 'Ali').withMicrophone();
    room.addRemote(ali);
    expect(ali.volumes[Track.Source.ScreenShareAudio]).toBe(ali.volumes[Track.Source.Microphone]);
  });
});
