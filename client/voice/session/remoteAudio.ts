// Other people's audio in the session: their microphones and screen-share audio, played at the
// gain the settings give each person on the chosen output device, and silent while the user is
// deafened.
import { Track, type RemoteParticipant } from 'livekit-client';
import { effectiveGain, playableGain } from './effectiveGain';
import { RemotePlayback } from './remotePlayback';
import type { SessionContext } from './sessionContext';

export function createRemoteAudio(context: SessionContext) {
  const { deps } = context;

  const applyRemoteGain = (participant: RemoteParticipant) => {
    const gain = playableGain(
      effectiveGain(context.activeServerId(), participant.identity, deps.settings()),
      deps.webAudioMix,
    );
    participant.setVolume(gain, Track.Source.Microphone);
    participant.setVolume(gain, Track.Source.ScreenShareAudio);
  };
  const playback = new RemotePlayback(applyRemoteGain);

  return {
    playback,
    /** Plays both of the person's audio kinds, unless the user is deafened. */
    attach: (participant: RemoteParticipant) => {
      if (context.store().isDeafened) return;
      playback.attach(participant, 'microphone');
      playback.attach(participant, 'screenShareAudio');
    },
    detach: (participant: RemoteParticipant) => {
      playback.detach(participant, 'microphone');
      playback.detach(participant, 'screenShareAudio');
    },
    reapplyGains: () => {
      playback.replayAll();
      context.rooms.current?.remoteParticipants.forEach(applyRemoteGain);
    },
    /** Switches playback to another output device while a room is up (null: the system default). */
    setOutputDevice: async (deviceId: string | null): Promise<void> => {
      try {
        await context.rooms.current?.switchActiveDevice('audiooutput', deviceId ?? 'default');
      } catch (error) {
        deps.warn('[voice] output device switch failed', error);
      }
    },
  };
}

export type RemoteAudio = ReturnType<typeof createRemoteAudio>;
