// The user's own speaking flag, measured on the raw capture while the microphone is open.
import type { Room } from 'livekit-client';
import type { SessionContext } from './sessionContext';
import { startSpeakingMonitor } from './speakingMonitor';

export function createLocalSpeaking(context: SessionContext) {
  const { deps, store } = context;
  let disposeSpeakingMonitor: (() => void) | null = null;

  const stop = () => {
    disposeSpeakingMonitor?.();
    disposeSpeakingMonitor = null;
  };

  const start = (room: Room, track: MediaStreamTrack) => {
    stop();
    const identity = room.localParticipant.identity;
    const record = () => store().participants.find((p) => p.userId === identity);
    try {
      disposeSpeakingMonitor = startSpeakingMonitor(track, {
        // Nobody hears the user while the line is down: no ring then either.
        isUserMuted: () => (record()?.isMuted ?? true) || store().lineState !== 'open',
        isUserSpeaking: () => record()?.isSpeaking ?? false,
        setUserSpeaking: (isSpeaking) => store().updateParticipant(identity, { isSpeaking }),
      });
    } catch (error) {
      deps.warn('[voice] speaking monitor unavailable', error);
    }
  };

  return { start, stop };
}

export type LocalSpeaking = ReturnType<typeof createLocalSpeaking>;
