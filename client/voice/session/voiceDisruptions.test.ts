// What a running call does when the network or the microphone goes away under it.
import { RoomEvent, TrackEvent, type LocalAudioTrack } from 'livekit-client';
import { beforeEach, describe, expect, it } from 'vitest';
import { VOICE_RESUME_KEY } from '../../account/session';
import { FakeParticipant } from '../testing/fakeRoom';
import { sessionOnFakeRoom } from '../testing/sessionHarness';
import { useVoiceStore } from '../voiceStore';

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  sessionStorage.clear();
});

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
    room.addRemote(new FakeParticipant('ali', 'Ali').withMicrophone());
    const before = { participants: voice().participants, muted: voice().isMuted, calls: [...room.localParticipant.microphoneCalls] };

    room.emit(RoomEvent.SignalReconnecting);
    room.emit(RoomEvent.Reconnecting);
    room.emit(RoomEvent.ConnectionQualityChanged, 'lost', room.localParticipant);
    expect(voice().connectionQuality).toBe('lost');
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

  it('when reconnecting fails for good, the room ends but the resume record stays for the rejoin', async () => {
    const { session, room } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    room.emit(RoomEvent.Reconnecting);
    room.state = 'disconnected' as never;
    room.emit(RoomEvent.Disconnected);
    expect(voice().room).toBeNull();
    expect(voice().activeChannelId).toBeNull();
    expect(JSON.parse(sessionStorage.getItem(VOICE_RESUME_KEY) ?? 'null')).toMatchObject({ scope: 'channel', roomId: 'voice-1' });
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
