// One RNNoise instance with one denoise state. The WebAssembly build travels inside the client as
// base64 (no network request, works from the host's own scheme) and is instantiated anew for
// every graph, so a damaged instance never outlives its session.
export const RNNOISE_FRAME_SIZE = 480;

export interface Denoiser {
  /** Denoises one frame in place; samples are on the 16-bit scale. */
  processFrame(frame: Float32Array): void;
  destroy(): void;
}

export async function loadDenoiser(): Promise<Denoiser> {
  const { Rnnoise } = await import('@shiguredo/rnnoise-wasm');
  const rnnoise = await Rnnoise.load();
  if (rnnoise.frameSize !== RNNOISE_FRAME_SIZE) {
    throw new Error(`RNNoise frame size ${rnnoise.frameSize}, expected ${RNNOISE_FRAME_SIZE}`);
  }
  const state = rnnoise.createDenoiseState();
  return {
    processFrame: (frame) => void state.processFrame(frame),
    destroy: () => state.destroy(),
  };
}
