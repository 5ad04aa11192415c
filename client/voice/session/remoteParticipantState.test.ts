// The other people's cards follow their own tracks: a microphone published, subscribed, muted or
// taken down changes their record, whatever the user's own microphone does.
import { RoomEvent, Track } from 'livekit-client';
import { beforeEach, describe, expect, it } from 'vitest';
import { FakeParticipant, FakeRemoteTrack } from '../testing/fakeRoom';
import { sessionOnFakeRoom } from '../testing/sessionHarness';
import { useVoiceStore } from '../voiceStore';

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  sessionStorage.clear();
});

const record = (userId: string) => useVoiceStore.getState().participants.find((p) => p.userId === userId);
const microphone = { kind: Track.Kind.Audio, source: Track.Source.Microphone };

describe("a remote person's microphone", () => {
  it.each([
    { event: RoomEvent.TrackPublished, opened: true, muted: false },
    { event: RoomEvent.TrackSubscribed, opened: true, muted: false },
    { event: RoomEvent.TrackUnmuted, opened: true, muted: false },
    { event: RoomEvent.TrackMuted, opened: false, muted: true },
    { event: RoomEvent.TrackUnpublished, opened: false, muted: true },
  ])('$event sets their card from their own track (muted: $muted)', async ({ event, opened, muted }) => {
    const { session, room } = sessionOnFakeRoom();
    await session.joinVoiceChannel('voice-1');
    const mert = new FakeParticipant('mert', 'Mert');
    // Arrives before publishing, as a joining client does.
    mert.isMicrophoneEnabled = !opened;
    room.addRemote(mert);
    expect(record('mert')?.isMuted).toBe(opened);

    mert.isMicrophoneEnabled = opened;
    if (event === RoomEvent.TrackSubscribed) room.emit(event, new FakeRemoteTrack(), microphone, mert);
    else room.emit(event, microphone, mert);
    expect(record('mert')?.isMuted).toBe(muted);
    // The user's own record is untouched.
    expect(record('me')?.isMuted).toBe(false);
  });

});
