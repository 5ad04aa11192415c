// What a running call does when the network or the microphone goes away under it.
import { DisconnectReason, RoomEvent, TrackEvent, type LocalAudioTrack } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../foundation/i18n';
import { voiceParticipantFromRecord } from '../../account/records/voiceParticipant';
import { VOICE_RESUME_KEY } from '../../account/session';
import { FakeParticipant } from '../testing/fakeRoom';
import { sessionOnFakeRoom } from '../testing/sessionHarness';
import { useVoiceStore } from '../voiceStore';

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  sessionStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
});

const en = (key: string) => translate('en', key);

const voice = () => useVoiceStore.getState();

/** A captured microphone whose device can be pulled: the media library restarts it on the default one. */
function unpluggableMicrophone() {
  const listeners = new Map<string, (() => void)[]>();
  let stopped = false;
  const track = {
    mediaStreamTrack: { readyState: 'live', id: 'first-device', stop: () => undefined },
    get stopped() {
      return stopped;
    },
    stop: () => void (stopped = true),
    on(event: string, listener: () => void) {
      listeners.set(event, [...(listeners.get(event) ?? []), listener]);
      return track;
    },
    /** The device is gone; the library captured the system default instead. */
    unplug() {
      track.mediaStreamTrack = { readyState: 'live', id: 'default-device', stop: () => undefined };
      (listeners.get(TrackEvent.Restarted) ?? []).forEach((listener) => listener());
    },
  };
  return track;
}

describe('a network drop', () => {
  it('while the media library reconnects by itself, the call and its people stay as they were', async () => {
    const { session, room, toasts } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    const ali = new FakeParticipant('ali', 'Ali').withMicrophone();
    room.addRemote(ali);
    const before = { participants: voice().participants, muted: voice().isMuted, calls: [...room.localParticipant.microphoneCalls] };
    ali.isSpeaking = true;
    room.emit(RoomEvent.ActiveSpeakersChanged, [ali]);

    room.emit(RoomEvent.SignalReconnecting);
    room.emit(RoomEvent.Reconnecting);
    room.emit(RoomEvent.ConnectionQualityChanged, 'lost', room.localParticipant);
    expect(voice().connectionQuality).toBe('lost');
    expect(voice().lineState).toBe('reconnecting');
    // Nobody is heard while the line is down.
    expect(voice().participants.find((p) => p.userId === 'ali')?.isSpeaking).toBe(false);
    ali.isSpeaking = false;
    room.emit(RoomEvent.Reconnected);
    room.emit(RoomEvent.ConnectionQualityChanged, 'good', room.localParticipant);

    expect(voice().room).not.toBeNull();
    expect(voice().activeChannelId).toBe('voice-1');
    expect(voice().participants).toEqual(before.participants);
    expect(voice().isMuted).toBe(before.muted);
    expect(room.localParticipant.microphoneCalls).toEqual(before.calls);
    expect(voice().connectionQuality).toBe('good');
    expect(toasts).toEqual([]);
  });

  it('when reconnecting fails for good, the session stays in its room, rejoining, and the resume record stays', async () => {
    const { session, room } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    room.emit(RoomEvent.Reconnecting);
    room.state = 'disconnected' as never;
    room.emit(RoomEvent.Disconnected, DisconnectReason.UNKNOWN_REASON);
    expect(voice().room).toBeNull();
    expect(voice()).toMatchObject({ activeChannelId: 'voice-1', lineState: 'rejoining', connectionQuality: 'lost' });
    expect(JSON.parse(sessionStorage.getItem(VOICE_RESUME_KEY) ?? 'null')).toMatchObject({ scope: 'channel', roomId: 'voice-1' });
    await session.leaveActiveVoiceSession();
  });
});

/** One step of a scenario: a room event of the line, the service refusing or answering joins, or time passing. */
type Step =
  | { event: RoomEvent.SignalReconnecting | RoomEvent.Reconnecting | RoomEvent.Reconnected }
  | { event: RoomEvent.Disconnected; reason: DisconnectReason }
  | { refuseJoins: boolean }
  | { listedIn: string }
  | { waitMs: number };

describe('the line under the media library\'s connection events', () => {
  it.each<{ name: string; steps: Step[]; line: string | null; channel: string | null; joins: number; toasts: string[]; record: boolean }>([
    {
      name: 'reconnecting, then reconnected: shown at once, back to open without a rejoin or a toast',
      steps: [{ event: RoomEvent.SignalReconnecting }, { event: RoomEvent.Reconnecting }, { waitMs: 3000 }, { event: RoomEvent.Reconnected }],
      line: 'open',
      channel: 'voice-1',
      joins: 1,
      toasts: [],
      record: true,
    },
    {
      name: 'reconnecting, disconnected, refused rejoins, then the media server is back: rejoined without a click',
      steps: [
        { event: RoomEvent.Reconnecting },
        { refuseJoins: true },
        { event: RoomEvent.Disconnected, reason: DisconnectReason.UNKNOWN_REASON },
        { waitMs: 8000 },
        { refuseJoins: false },
        { waitMs: 16000 },
      ],
      line: 'open',
      channel: 'voice-1',
      joins: 5,
      toasts: ['error:voice.line.lost', 'success:voice.line.restored'],
      record: true,
    },
    {
      name: 'a media server that stays away: attempts for the whole window, then given up with a Rejoin offer',
      steps: [
        { event: RoomEvent.Reconnecting },
        { refuseJoins: true },
        { event: RoomEvent.Disconnected, reason: DisconnectReason.SIGNAL_CLOSE },
        { waitMs: 160_000 },
      ],
      line: 'open',
      channel: null,
      joins: 14,
      toasts: ['error:voice.line.lost', 'offer:voice.line.gaveUp'],
      record: false,
    },
    {
      name: 'the same account joined from another window: ended with a notice, no rejoin',
      steps: [{ event: RoomEvent.Disconnected, reason: DisconnectReason.DUPLICATE_IDENTITY }, { waitMs: 30_000 }],
      line: 'open',
      channel: null,
      joins: 1,
      toasts: ['info:voice.line.joinedElsewhere'],
      record: false,
    },
    {
      name: 'removed by the service, then listed in another room: the account joined elsewhere from another window',
      steps: [{ event: RoomEvent.Disconnected, reason: DisconnectReason.PARTICIPANT_REMOVED }, { waitMs: 1000 }, { listedIn: 'voice-2' }, { waitMs: 10_000 }],
      line: 'open',
      channel: null,
      joins: 1,
      toasts: ['info:voice.line.joinedElsewhere'],
      record: false,
    },
    {
      name: 'removed by the service and listed nowhere else: told so, no rejoin',
      steps: [{ event: RoomEvent.Disconnected, reason: DisconnectReason.PARTICIPANT_REMOVED }, { waitMs: 10_000 }],
      line: 'open',
      channel: null,
      joins: 1,
      toasts: ['info:voice.line.removed'],
      record: true,
    },
  ])('$name', async ({ steps, line, channel, joins, toasts: expectedToasts, record }) => {
    vi.useFakeTimers();
    const { session, media, joins: joinCalls, leaves, toasts, latestRoom } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    for (const step of steps) {
      if ('waitMs' in step) await vi.advanceTimersByTimeAsync(step.waitMs);
      else if ('refuseJoins' in step) media.refuseJoins = step.refuseJoins;
      else if ('listedIn' in step) voice().upsertChannelParticipant(step.listedIn, voiceParticipantFromRecord({ userId: 'me', displayName: 'Me' }));
      else if (step.event === RoomEvent.Disconnected) {
        latestRoom().state = 'disconnected' as never;
        latestRoom().emit(step.event, step.reason);
      } else {
        latestRoom().emit(step.event);
        if (step.event !== RoomEvent.Reconnected) expect(voice().lineState).toBe('reconnecting');
      }
    }
    expect(voice().lineState).toBe(line);
    expect(voice().activeChannelId).toBe(channel);
    expect(voice().room === null).toBe(channel === null);
    expect(joinCalls).toHaveLength(joins);
    expect(toasts.map((toast) => `${toast.type}:${toast.text}`)).toEqual(expectedToasts.map((entry) => entry.replace(/:(.*)$/, (_, key: string) => `:${en(key)}`)));
    expect(sessionStorage.getItem(VOICE_RESUME_KEY) !== null).toBe(record);
    // A lost line or another window never tells the service the user left: the roster is the media server's.
    expect(leaves.filter((id) => id === 'voice-1').length).toBeLessThanOrEqual(joins - 1);
  });

  it('keeps the user\'s own mute through a rejoin, and a leave while rejoining stops the attempts', async () => {
    vi.useFakeTimers();
    const { session, room, media, joins, leaves, latestRoom } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    await session.toggleMicrophoneMute();
    room.emit(RoomEvent.Disconnected, DisconnectReason.UNKNOWN_REASON);
    await vi.advanceTimersByTimeAsync(1500);
    expect(latestRoom()).not.toBe(room);
    expect(voice()).toMatchObject({ lineState: 'open', manualMutePreference: true, isMuted: true });
    expect(latestRoom().localParticipant.microphoneCalls.at(-1)).toBe(false);

    media.refuseJoins = true;
    latestRoom().emit(RoomEvent.Disconnected, DisconnectReason.UNKNOWN_REASON);
    await vi.advanceTimersByTimeAsync(4000);
    const attempts = joins.length;
    await session.leaveActiveVoiceSession();
    expect(leaves.at(-1)).toBe('voice-1');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(joins).toHaveLength(attempts);
    expect(voice()).toMatchObject({ activeChannelId: null, lineState: 'open' });
  });

  it('mute and deafen changed while rejoining apply when the line is back', async () => {
    vi.useFakeTimers();
    const { session, room, media, latestRoom } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    media.refuseJoins = true;
    room.emit(RoomEvent.Disconnected, DisconnectReason.UNKNOWN_REASON);
    await session.toggleMicrophoneMute();
    expect(voice()).toMatchObject({ lineState: 'rejoining', manualMutePreference: true, isMuted: true });
    await vi.advanceTimersByTimeAsync(1500);
    await session.toggleDeafen();
    expect(voice()).toMatchObject({ manualMutePreference: true, isDeafened: true });
    media.refuseJoins = false;
    await vi.advanceTimersByTimeAsync(3000);
    expect(voice()).toMatchObject({ lineState: 'open', manualMutePreference: true, isDeafened: true, isMuted: true });
    expect(latestRoom().localParticipant.microphoneCalls.at(-1)).toBe(false);
  });

  it('the Rejoin offered after giving up joins the room again', async () => {
    vi.useFakeTimers();
    const { session, room, media, toasts } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    media.refuseJoins = true;
    room.emit(RoomEvent.Disconnected, DisconnectReason.UNKNOWN_REASON);
    await vi.advanceTimersByTimeAsync(160_000);
    media.refuseJoins = false;
    const offer = toasts.find((toast) => toast.type === 'offer');
    expect(offer?.action?.label).toBe(en('voice.line.rejoin'));
    offer?.action?.run();
    await vi.advanceTimersByTimeAsync(10);
    expect(voice()).toMatchObject({ activeChannelId: 'voice-1', lineState: 'open' });
    expect(voice().room).not.toBeNull();
  });
});

describe('a microphone unplugged mid-call', () => {
  it('keeps the call open and unmuted on the replacement device, with no toast', async () => {
    const microphone = unpluggableMicrophone();
    const { session, room, toasts } = sessionOnFakeRoom({ capture: async () => microphone as unknown as LocalAudioTrack });
    await session.joinVoiceChannel('voice-1');
    const calls = [...room.localParticipant.microphoneCalls];
    microphone.unplug();
    expect(voice().room).not.toBeNull();
    expect(voice().isMuted).toBe(false);
    expect(microphone.stopped).toBe(false);
    expect(room.localParticipant.microphoneCalls).toEqual(calls);
    expect(toasts).toEqual([]);
  });
});
