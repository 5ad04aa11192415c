// The user's own speaking flag from the raw microphone: loud frames (RMS above a threshold) keep it
// on for a short hold, and a muted record never speaks. Nothing is played back.
const FFT_SIZE = 512;
const SMOOTHING = 0.72;
const LOUD_RMS = 0.018;
const HOLD_MS = 180;

export interface SpeakingMonitorTarget {
  isUserMuted(): boolean;
  isUserSpeaking(): boolean;
  setUserSpeaking(speaking: boolean): void;
}

export function rmsOf(samples: Float32Array): number {
  let sum = 0;
  for (let i = 0; i < samples.length; i += 1) sum += samples[i] * samples[i];
  return Math.sqrt(sum / samples.length);
}

/** Starts the monitor; returns its stop, or null without audio-context support. */
export function startSpeakingMonitor(track: MediaStreamTrack, target: SpeakingMonitorTarget): (() => void) | null {
  if (typeof AudioContext === 'undefined') return null;
  const context = new AudioContext();
  const analyser = context.createAnalyser();
  analyser.fftSize = FFT_SIZE;
  analyser.smoothingTimeConstant = SMOOTHING;
  const source = context.createMediaStreamSource(new MediaStream([track]));
  source.connect(analyser);
  void context.resume().catch(() => undefined);

  const samples = new Float32Array(FFT_SIZE);
  let lastLoud = 0;
  let stopped = false;
  let frame = 0;
  const read = () => {
    if (stopped) return;
    analyser.getFloatTimeDomainData(samples);
    const now = performance.now();
    if (rmsOf(samples) > LOUD_RMS) lastLoud = now;
    const speaking = !target.isUserMuted() && now - lastLoud < HOLD_MS;
    // Writing only changes keeps every voice view from re-rendering on each display frame.
    if (speaking !== target.isUserSpeaking()) target.setUserSpeaking(speaking);
    frame = requestAnimationFrame(read);
  };
  frame = requestAnimationFrame(read);

  return () => {
    stopped = true;
    cancelAnimationFrame(frame);
    target.setUserSpeaking(false);
    try {
      source.disconnect();
      analyser.disconnect();
    } catch {
      // Already disconnected.
    }
    void context.close().catch(() => undefined);
  };
}
