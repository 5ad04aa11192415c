// The main thread's side of the worklet's message port: each captured frame is scaled to the
// 16-bit range RNNoise expects, denoised in place and sent back as the same buffer.
import { RNNOISE_FRAME_SIZE, type Denoiser } from './rnnoiseDenoiser';

const PCM_SCALE = 32768;

export function denoiseFrame(denoiser: Denoiser, frame: Float32Array): void {
  for (let i = 0; i < frame.length; i += 1) {
    frame[i] = Math.min(32767, Math.max(-32768, frame[i] * PCM_SCALE));
  }
  denoiser.processFrame(frame);
  for (let i = 0; i < frame.length; i += 1) {
    frame[i] = Math.min(1, Math.max(-1, frame[i] / PCM_SCALE));
  }
}

export interface ProcessedFrameMessage {
  type: 'processed';
  id: number;
  buffer: ArrayBuffer;
}

function isProcessRequest(message: unknown): message is { type: 'process'; id: number; buffer: ArrayBuffer } {
  if (typeof message !== 'object' || message === null) return false;
  const { type, id, buffer } = message as Record<string, unknown>;
  return (
    type === 'process' &&
    typeof id === 'number' &&
    buffer instanceof ArrayBuffer &&
    buffer.byteLength === RNNOISE_FRAME_SIZE * Float32Array.BYTES_PER_ELEMENT
  );
}

/**
 * Answers "process" messages while a denoiser exists; anything else is ignored. The buffer goes
 * back transferred, so the main thread keeps no reference to it.
 */
export function createFrameResponder(
  denoiser: () => Denoiser | null,
  reply: (message: ProcessedFrameMessage, transfer: Transferable[]) => void,
): (message: unknown) => void {
  return (message) => {
    const current = denoiser();
    if (current === null || !isProcessRequest(message)) return;
    denoiseFrame(current, new Float32Array(message.buffer));
    reply({ type: 'processed', id: message.id, buffer: message.buffer }, [message.buffer]);
  };
}
