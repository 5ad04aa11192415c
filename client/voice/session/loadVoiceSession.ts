// Loads the session module (and the media library) once, on first use.
import type { VoiceSession } from './voiceSession';

let loading: Promise<VoiceSession> | null = null;
let loaded: VoiceSession | null = null;

export function loadVoiceSession(): Promise<VoiceSession> {
  loading ??= import('./liveVoiceSession').then(
    (module) => (loaded = module.voiceSession),
    (error: unknown) => {
      // A failed chunk load may succeed on the next try (the service restarted meanwhile).
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** The session when it has been loaded; before that no room can be active. */
export function loadedVoiceSession(): VoiceSession | null {
  return loaded;
}
