// A capture of the chosen microphone feeding only an analyser, read on every display frame. It is
// separate from any voice session's capture; a capture that cannot open leaves the level at 0.
import { levelFromBins } from './levelMeter';

export type StopMeter = () => void;

export async function startMicLevelMeter(
  deviceId: string | null,
  onLevel: (level: number) => void,
): Promise<StopMeter> {
  let stopped = false;
  let frame = 0;
  let stream: MediaStream | null = null;
  let context: AudioContext | null = null;
  const stop = () => {
    stopped = true;
    cancelAnimationFrame(frame);
    stream?.getTracks().forEach((track) => track.stop());
    void context?.close().catch(() => undefined);
    onLevel(0);
  };
  try {
    stream = await navigator.mediaDevices.getUserMedia({
      audio: deviceId === null ? true : { deviceId: { exact: deviceId } },
    });
    if (stopped) {
      stop();
      return stop;
    }
    context = new AudioContext();
    const analyser = context.createAnalyser();
    analyser.fftSize = 256;
    context.createMediaStreamSource(stream).connect(analyser);
    const bins = new Uint8Array(analyser.frequencyBinCount);
    const read = () => {
      if (stopped) return;
      analyser.getByteFrequencyData(bins);
      onLevel(levelFromBins(bins));
      frame = requestAnimationFrame(read);
    };
    read();
  } catch {
    stop();
  }
  return stop;
}
