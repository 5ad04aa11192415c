import { DisconnectReason, RoomEvent, TrackEvent, type LocalAudioTrack } from 'livekit-client';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { VOICE_RESUME_KEY } from '../../account/session';
import type { VoiceJoinGrant } from '../../account/records';
import { translate } from '../../foundation/i18n';
import { fakeMediaTrack, fakeMicrophoneTrack, FakeParticipant, FakeRoom } from '../testing/fakeRoom';
import { useVoiceStore } from '../voiceStore';
import { createVoiceSession, type VoiceSessionDeps, type VoiceSettingsSnapshot } from './voiceSession';

const en = (key: string) => translate('en', key);
const grant = (overrides: Partial<VoiceJoinGrant> = {}): VoiceJoinGrant => ({
  token: 'token',
  url: 'ws://127.0.0.1:7880',
  participants: [],
  canPublishMicrophone: true,
  canShareScreen: true,
  ...overrides,
});

interface Harness {
  session: ReturnType<typeof createVoiceSession>;
  room: FakeRoom;
  toasts: { type: 'info' | 'error'; text: string }[];
  leaves: string[];
  settings: VoiceSettingsSnapshot;
  serverMuted: { value: boolean };
  warn: ReturnType<typeof vi.fn>;
  suppressor: FakeSuppressor;
}

/** The noise suppressor's graph as the session sees it: a stream in, a denoised stream out. */
class FakeSuppressor {
  builds = 0;
  teardowns = 0;
  fails = false;
  outputs: MediaStreamTrack[] = [];
  inputs: string[] = [];
  live = false;
  async attachNoiseSuppression(stream: MediaStream): Promise<MediaStream> {
    this.builds += 1;
    this.inputs.push(stream.getAudioTracks()[0]?.label ?? '');
    if (this.fails) return stream;
    const output = fakeMediaTrack(`denoised-${this.builds}`);
    this.outputs.push(output);
    this.live = true;
    return fakeStream([output]);
  }
  teardownNoiseSuppression() {
    if (this.live) this.teardowns += 1;
    this.live = false;
  }
}

const fakeStream = (tracks: MediaStreamTrack[]) => ({ getAudioTracks: () => tracks }) as unknown as MediaStream;

function harness(
  options: { grant?: VoiceJoinGrant; room?: FakeRoom; capture?: 'ok' | 'missing'; microphone?: LocalAudioTrack; joinFails?: boolean } = {},
): Harness {
  const room = options.room ?? new FakeRoom();
  const toasts: Harness['toasts'] = [];
  const leaves: string[] = [];
  const serverMuted = { value: false };
  const settings: VoiceSettingsSnapshot = {
    micDeviceId: null,
    outputDeviceId: null,
    voiceActivationMode: 'open-mic',
    noiseSuppressionEnabled: false,
    localMutedUsersByServer: {},
    memberVolumesByServer: {},
  };
  const warn = vi.fn();
  const suppressor = new FakeSuppressor();
  const deps: VoiceSessionDeps = {
    store: useVoiceStore,
    settings: () => settings,
    serverOfChannel: (channelId) => (channelId.startsWith('voice') ? 'server-1' : null),
    isServerMuted: () => serverMuted.value,
    currentUser: () => ({ id: 'me', avatarUrl: null }),
    api: {
      channel: {
        join: async () => {
          if (options.joinFails) throw Object.assign(new Error('403'), { response: { status: 403 } });
          return options.grant ?? grant();
        },
        leave: async (id) => void leaves.push(id),
      },
      conversation: { join: async () => options.grant ?? grant(), leave: async (id) => void leaves.push(id) },
      conversationParticipants: async () => [],
      pingConversation: async () => undefined,
    },
    createRoom: () => room.asRoom(),
    captureMicrophone: async () => {
      if (options.capture === 'missing') throw new DOMException('Requested device not found', 'NotFoundError');
      return options.microphone ?? fakeMicrophoneTrack();
    },
    notices: { info: (text) => void toasts.push({ type: 'info', text }), error: (text) => void toasts.push({ type: 'error', text }) },
    translate: en,
    warn,
    connectTimeoutMs: 50,
    webAudioMix: true,
    noiseSuppressor: suppressor,
    createStream: fakeStream,
  };
  return { session: createVoiceSession(deps), room, toasts, leaves, settings, serverMuted, warn, suppressor };
}

beforeEach(() => useVoiceStore.getState().resetAll());

const me = () => useVoiceStore.getState().participants.find((p) => p.userId === 'me');

describe('joining a voice channel', () => {
  it('connects, lists itself and the people already there, plays them, and writes the resume record', async () => {
    const h = harness({ grant: grant({ participants: [{ userId: 'u2', displayName: 'Mert', avatarUrl: 'a.png' }] }) });
    h.room.remoteParticipants.set('u2', new FakeParticipant('u2', 'Mert').withMicrophone());
    await h.session.joinVoiceChannel('voice-1');
    const state = useVoiceStore.getState();
    expect(state.activeChannelId).toBe('voice-1');
    expect(state.connecting).toBe(false);
    expect(state.isMuted).toBe(false);
    // People found in the room are added again after the user: they move to the end.
    expect(state.participants.map((p) => [p.userId, p.avatarUrl])).toEqual([
      ['me', null],
      ['u2', 'a.png'],
    ]);
    expect(state.channelParticipants['voice-1']).toHaveLength(2);
    expect(h.session.remoteAudioCount()).toBe(1);
    expect(document.querySelector('[data-voice-audio="microphone:u2"]')).not.toBeNull();
    expect(JSON.parse(sessionStorage.getItem(VOICE_RESUME_KEY) ?? '')).toEqual({ scope: 'channel', roomId: 'voice-1', serverId: 'server-1' });
    expect(h.room.localParticipant.published).toHaveLength(1);
  });

  it('joining the active room again does nothing; another room leaves the first', async () => {
    const h = harness();
    await h.session.joinVoiceChannel('voice-1');
    await h.session.joinVoiceChannel('voice-1');
    expect(h.toasts).toEqual([]);
    expect(h.leaves).toEqual([]);
    await h.session.joinVoiceChannel('voice-2');
    expect(h.leaves).toEqual(['voice-1']);
    expect(useVoiceStore.getState().activeChannelId).toBe('voice-2');
  });

  it.each([
    { fault: 'the media server never answers', room: new FakeRoom('hang'), joinFails: false },
    { fault: 'the media server refuses the token', room: new FakeRoom('refuse'), joinFails: false },
    { fault: 'the service refuses the join', room: new FakeRoom(), joinFails: true },
  ])('when $fault: failure toast, leave sent, record removed, back to idle', async ({ room, joinFails }) => {
    sessionStorage.setItem(VOICE_RESUME_KEY, JSON.stringify({ scope: 'channel', roomId: 'voice-1', serverId: 'server-1' }));
    const h = harness({ room, joinFails });
    await h.session.joinVoiceChannel('voice-1');
    expect(h.toasts).toEqual([{ type: 'error', text: 'The voice channel could not be joined.' }]);
    expect(h.leaves).toEqual(['voice-1']);
    expect(sessionStorage.getItem(VOICE_RESUME_KEY)).toBeNull();
    const state = useVoiceStore.getState();
    expect([state.activeScope, state.room, state.connecting]).toEqual([null, null, false]);
    expect(h.warn).toHaveBeenCalledWith('[voice] join failed', expect.anything());
  });

  it('without a microphone the room stays up listen-only and still plays others', async () => {
    const h = harness({ capture: 'missing' });
    h.room.remoteParticipants.set('u2', new FakeParticipant('u2').withMicrophone());
    await h.session.joinVoiceChannel('voice-1');
    expect(h.toasts).toEqual([{ type: 'info', text: en('voice.service.joinMicFailed') }]);
    expect(useVoiceStore.getState().activeChannelId).toBe('voice-1');
    expect(useVoiceStore.getState().isMuted).toBe(true);
    expect(me()).toMatchObject({ isMuted: true, isSpeaking: false });
    expect(h.session.remoteAudioCount()).toBe(1);
    await h.session.toggleMicrophoneMute();
    expect(h.room.localParticipant.microphoneCalls).toEqual([]);
  });

  it('an end of the room by the service keeps the resume record so a reload rejoins', async () => {
    const h = harness();
    await h.session.joinVoiceChannel('voice-1');
    h.room.emit(RoomEvent.Disconnected, DisconnectReason.PARTICIPANT_REMOVED);
    expect(useVoiceStore.getState().activeScope).toBeNull();
    expect(sessionStorage.getItem(VOICE_RESUME_KEY)).not.toBeNull();
    expect(h.leaves).toEqual([]);
  });

  it('a leave removes the record, sends the leave call and keeps other rooms listed', async () => {
    const h = harness();
    useVoiceStore.getState().setChannelParticipantsSnapshot(['voice-9'], { 'voice-9': [] });
    await h.session.joinVoiceChannel('voice-1');
    await h.session.leaveActiveVoiceSession();
    expect(h.room.disconnected).toBe(true);
    expect(h.leaves).toEqual(['voice-1']);
    expect(sessionStorage.getItem(VOICE_RESUME_KEY)).toBeNull();
    expect(Object.keys(useVoiceStore.getState().channelParticipants)).toContain('voice-9');
  });
});

describe('microphone sync', () => {
  it('never has two changes in flight, and the last request wins', async () => {
    const h = harness();
    await h.session.joinVoiceChannel('voice-1');
    const local = h.room.localParticipant;
    local.microphoneCalls = [];
    local.holdMicrophone = true;
    const first = h.session.toggleMicrophoneMute(); // mute: in flight
    const second = h.session.toggleMicrophoneMute(); // unmute: waits
    const third = h.session.toggleMicrophoneMute(); // mute again: the same pending pass
    await Promise.resolve();
    expect(local.inFlight).toBe(1);
    local.holdMicrophone = false;
    local.releaseMicrophone();
    await Promise.all([first, second, third]);
    expect(local.maxInFlight).toBe(1);
    // Mute went out first; the next pass sees "muted" again, which is already applied.
    expect(local.microphoneCalls).toEqual([false]);
    expect(useVoiceStore.getState()).toMatchObject({ isMuted: true, manualMutePreference: true });
  });

  it.each([
    { name: 'open mic', actions: [], serverMuted: false, canPublish: true, micOn: true, toasts: [] },
    { name: 'own mute', actions: ['mute'], serverMuted: false, canPublish: true, micOn: false, toasts: [] },
    { name: 'mute and unmute', actions: ['mute', 'mute'], serverMuted: false, canPublish: true, micOn: true, toasts: [] },
    { name: 'deafened', actions: ['deafen'], serverMuted: false, canPublish: true, micOn: false, toasts: [] },
    { name: 'deafen then undeafen', actions: ['deafen', 'deafen'], serverMuted: false, canPublish: true, micOn: true, toasts: [] },
    { name: 'muted, deafen, undeafen stays muted', actions: ['mute', 'deafen', 'deafen'], serverMuted: false, canPublish: true, micOn: false, toasts: [] },
    { name: 'server-muted joins silent', actions: [], serverMuted: true, canPublish: true, micOn: false, toasts: [] },
    { name: 'server-muted cannot unmute', actions: ['mute'], serverMuted: true, canPublish: true, micOn: false, toasts: ['voice.service.serverMutedBlocked'] },
    { name: 'no speak permission', actions: [], serverMuted: false, canPublish: false, micOn: null, toasts: ['voice.service.joinNoSpeak'] },
    { name: 'no speak permission, mute toggle', actions: ['mute'], serverMuted: false, canPublish: false, micOn: null, toasts: ['voice.service.joinNoSpeak', 'voice.service.noSpeakPermission'] },
  ])('$name', async ({ actions, serverMuted, canPublish, micOn, toasts }) => {
    const h = harness({ grant: grant({ canPublishMicrophone: canPublish }) });
    h.serverMuted.value = serverMuted;
    await h.session.joinVoiceChannel('voice-1');
    for (const action of actions) {
      if (action === 'mute') await h.session.toggleMicrophoneMute();
      else await h.session.toggleDeafen();
    }
    expect(h.toasts.map((toast) => toast.text)).toEqual(toasts.map(en));
    if (micOn === null) {
      expect(h.room.localParticipant.published).toHaveLength(0);
      expect(h.session.appliedMicrophoneEnabled()).toBeNull();
    } else {
      expect(h.session.appliedMicrophoneEnabled()).toBe(micOn);
    }
    expect(useVoiceStore.getState().isMuted).toBe(micOn !== true);
    expect(me()?.isMuted).toBe(micOn !== true);
  });

  it('push-to-talk opens the microphone only while held, and never while deafened', async () => {
    const h = harness();
    h.settings.voiceActivationMode = 'push-to-talk';
    await h.session.joinVoiceChannel('voice-1');
    expect(h.session.appliedMicrophoneEnabled()).toBe(false);
    await h.session.applyPushToTalkPressed(true);
    expect(h.session.appliedMicrophoneEnabled()).toBe(true);
    await h.session.toggleDeafen();
    await h.session.applyPushToTalkPressed(true);
    expect(h.session.appliedMicrophoneEnabled()).toBe(false);
  });

  it('a server mute during the session closes the microphone with a toast; the unmute reopens it', async () => {
    const h = harness();
    await h.session.joinVoiceChannel('voice-1');
    h.serverMuted.value = true;
    await h.session.syncServerVoiceMuteState('server-1', true);
    expect(h.session.appliedMicrophoneEnabled()).toBe(false);
    expect(h.toasts.map((toast) => toast.text)).toEqual([en('voice.service.serverMutedStillListening')]);
    h.serverMuted.value = false;
    await h.session.syncServerVoiceMuteState('server-1', false);
    expect(h.session.appliedMicrophoneEnabled()).toBe(true);
    await h.session.syncServerVoiceMuteState('other-server', true);
    expect(h.toasts).toHaveLength(1);
  });

  it('a revoked speak permission mid-call drops the microphone and says so; a new grant reopens it', async () => {
    const h = harness();
    await h.session.joinVoiceChannel('voice-1');
    const local = h.room.localParticipant;
    local.permissions = { canPublish: false };
    h.room.emit(RoomEvent.ParticipantPermissionsChanged, undefined, local);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(useVoiceStore.getState()).toMatchObject({ canPublishMicrophone: false, isMuted: true });
    expect(local.unpublished).toHaveLength(1);
    expect(h.toasts.map((toast) => toast.text)).toEqual([en('voice.service.noSpeakPermission')]);
    local.permissions = { canPublish: true };
    h.room.emit(RoomEvent.ParticipantPermissionsChanged, undefined, local);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(local.published).toHaveLength(2);
    expect(useVoiceStore.getState().isMuted).toBe(false);
  });
});

describe('remote people', () => {
  it('plays newcomers at their stored gain, stops playing them while deafened and forgets who left', async () => {
    const h = harness();
    h.settings.memberVolumesByServer = { 'server-1': { u2: 150 } };
    h.settings.localMutedUsersByServer = { 'server-1': ['u3'] };
    await h.session.joinVoiceChannel('voice-1');
    const loud = new FakeParticipant('u2').withMicrophone();
    const muted = new FakeParticipant('u3').withMicrophone();
    h.room.addRemote(loud);
    h.room.addRemote(muted);
    expect(loud.volumes).toEqual({ microphone: 1.5, screen_share_audio: 1.5 });
    expect(muted.volumes.microphone).toBe(0);
    await h.session.toggleDeafen();
    expect(h.session.remoteAudioCount()).toBe(0);
    await h.session.toggleDeafen();
    expect(h.session.remoteAudioCount()).toBe(2);
    h.room.remoteParticipants.delete('u3');
    h.room.emit(RoomEvent.ParticipantDisconnected, muted);
    expect(useVoiceStore.getState().participants.map((p) => p.userId)).toEqual(['me', 'u2']);
    expect(h.session.remoteAudioCount()).toBe(1);
  });

  it('speaker and link-quality events reach the store', async () => {
    const h = harness();
    await h.session.joinVoiceChannel('voice-1');
    const other = new FakeParticipant('u2');
    h.room.addRemote(other);
    h.room.emit(RoomEvent.ActiveSpeakersChanged, [other]);
    expect(useVoiceStore.getState().participants.find((p) => p.userId === 'u2')?.isSpeaking).toBe(true);
    h.room.emit(RoomEvent.ConnectionQualityChanged, 'excellent', h.room.localParticipant);
    h.room.emit(RoomEvent.ConnectionQualityChanged, 'lost', other);
    expect(useVoiceStore.getState().connectionQuality).toBe('excellent');
  });
});

describe('noise suppression of the published microphone', () => {
  const joinWith = async (noiseSuppressionEnabled: boolean, fails = false) => {
    const h = harness();
    h.settings.noiseSuppressionEnabled = noiseSuppressionEnabled;
    h.suppressor.fails = fails;
    await h.session.joinVoiceChannel('voice-1');
    return h;
  };
  const publishedMedia = (h: Harness) => h.room.localParticipant.lastPublished?.mediaStreamTrack;

  it.each([
    { name: 'on: the denoised track is published', enabled: true, fails: false, label: 'denoised-1', processed: true },
    { name: 'off: the captured track is published, no graph', enabled: false, fails: false, label: 'microphone', processed: false },
    { name: 'on but the graph fails: the captured track is published', enabled: true, fails: true, label: 'microphone', processed: false },
  ])('at join, $name', async ({ enabled, fails, label, processed }) => {
    const h = await joinWith(enabled, fails);
    expect(h.room.localParticipant.published).toHaveLength(1);
    expect(publishedMedia(h)?.label).toBe(label);
    expect(h.session.processedAudioTrack() !== null).toBe(processed);
    expect(h.suppressor.builds).toBe(enabled ? 1 : 0);
    expect(useVoiceStore.getState().isMuted).toBe(false);
  });

  it('a pulled microphone is reopened on the default device and the graph rebuilt on it', async () => {
    const listeners = new Map<string, (() => void)[]>();
    const emit = (event: string) => (listeners.get(event) ?? []).forEach((listener) => listener());
    const restarts: unknown[] = [];
    const microphone = {
      mediaStreamTrack: fakeMediaTrack('first-device'),
      stop: () => undefined,
      on(event: string, listener: () => void) {
        listeners.set(event, [...(listeners.get(event) ?? []), listener]);
        return microphone;
      },
      async restartTrack(options: unknown) {
        restarts.push(options);
        microphone.mediaStreamTrack = fakeMediaTrack('default-device');
        emit(TrackEvent.Restarted);
      },
    };
    const h = harness({ microphone: microphone as unknown as LocalAudioTrack });
    h.settings.noiseSuppressionEnabled = true;
    await h.session.joinVoiceChannel('voice-1');
    expect(h.suppressor.inputs).toEqual(['first-device']);

    emit(TrackEvent.Ended);
    await vi.waitFor(() => expect(publishedMedia(h)?.label).toBe('denoised-2'));
    expect(restarts).toEqual([{ deviceId: 'default' }]);
    expect(h.suppressor.inputs).toEqual(['first-device', 'default-device']);
    expect(h.room.localParticipant.published).toHaveLength(1);
    expect(h.suppressor.outputs[0].readyState).toBe('ended');
    expect(useVoiceStore.getState().isMuted).toBe(false);
  });

  it('switching during a call replaces the published track in place, both ways', async () => {
    const h = await joinWith(false);
    h.settings.noiseSuppressionEnabled = true;
    await h.session.noiseSuppressionChanged();
    expect(h.room.localParticipant.published).toHaveLength(1);
    expect(publishedMedia(h)?.label).toBe('denoised-1');

    h.settings.noiseSuppressionEnabled = false;
    await h.session.noiseSuppressionChanged();
    expect(h.room.localParticipant.published).toHaveLength(1);
    expect(publishedMedia(h)?.label).toBe('microphone');
    expect(h.suppressor.outputs[0].readyState).toBe('ended');
    expect(h.suppressor.teardowns).toBe(1);
    expect(h.session.processedAudioTrack()).toBeNull();
  });

  it('a quick on-off-on ends with the last value and one graph', async () => {
    const h = await joinWith(false);
    const changes = [true, false, true].map((value) => {
      h.settings.noiseSuppressionEnabled = value;
      return h.session.noiseSuppressionChanged();
    });
    await Promise.all(changes);
    expect(publishedMedia(h)?.label).toMatch(/^denoised-/);
    expect(h.suppressor.live).toBe(true);
    expect(h.suppressor.outputs.filter((track) => track.readyState === 'live')).toHaveLength(1);
  });

  it('a muted microphone stays silent when its track is replaced', async () => {
    const h = await joinWith(false);
    await h.session.toggleMicrophoneMute();
    expect(useVoiceStore.getState().isMuted).toBe(true);
    h.settings.noiseSuppressionEnabled = true;
    await h.session.noiseSuppressionChanged();
    expect(publishedMedia(h)?.label).toBe('denoised-1');
    expect(publishedMedia(h)?.enabled).toBe(false);
    // The graph reads the captured track, which must run again for the unmute to be heard.
    expect(h.room.localParticipant.published[0]).toMatchObject({ label: 'microphone', enabled: true });
    await h.session.toggleMicrophoneMute();
    expect(publishedMedia(h)?.enabled).toBe(true);
  });

  it('a failed replacement keeps the previous track published and the call going', async () => {
    const h = await joinWith(false);
    const publication = h.room.localParticipant.lastPublished!;
    publication.replaceTrack = async () => {
      throw new Error('replace refused');
    };
    h.settings.noiseSuppressionEnabled = true;
    await h.session.noiseSuppressionChanged();
    expect(publishedMedia(h)?.label).toBe('microphone');
    expect(h.suppressor.outputs[0].readyState).toBe('ended');
    expect(h.session.processedAudioTrack()).toBeNull();
    expect(h.warn).toHaveBeenCalledWith('[voice] microphone pipeline change failed', expect.any(Error));
    expect(useVoiceStore.getState().activeChannelId).toBe('voice-1');
  });

  it('leaving tears the graph down and stops the denoised track', async () => {
    const h = await joinWith(true);
    await h.session.leaveActiveVoiceSession();
    expect(h.suppressor.live).toBe(false);
    expect(h.suppressor.outputs[0].readyState).toBe('ended');
  });
});
