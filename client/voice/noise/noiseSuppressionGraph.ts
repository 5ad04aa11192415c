// The audio graph that denoises the published microphone:
//   microphone → source → worklet "rnnoise-processor" → media-stream destination → published track.
// At most one graph exists. Building it never fails towards the caller: any error falls back to
// the stream it was given, so the call goes on with the raw microphone.
import { createFrameResponder } from './frameDenoising';
import type { Denoiser } from './rnnoiseDenoiser';

export const RNNOISE_WORKLET_PATH = 'rnnoise-worklet.js';
export const RNNOISE_PROCESSOR_NAME = 'rnnoise-processor';
const SAMPLE_RATE = 48000;

export interface NoiseSuppressionGraphDeps {
  enabled(): boolean;
  loadDenoiser(): Promise<Denoiser>;
  createAudioContext(options: AudioContextOptions): AudioContext;
  createWorkletNode(context: AudioContext, name: string, options: AudioWorkletNodeOptions): AudioWorkletNode;
  /** Where the worklet script is served, relative to the document. */
  workletUrl: string;
  warn(message: string, error: unknown): void;
}

interface Graph {
  denoiser: Denoiser | null;
  context: AudioContext | null;
  worklet: AudioWorkletNode | null;
  source: MediaStreamAudioSourceNode | null;
  destination: MediaStreamAudioDestinationNode | null;
}

export function createNoiseSuppressionGraph(deps: NoiseSuppressionGraphDeps) {
  let graph: Graph | null = null;

  const release = (released: Graph): void => {
    // Every step on its own: a half-built graph still releases whatever it did create.
    const quietly = (step: () => void) => {
      try {
        step();
      } catch {
        // Teardown errors change nothing for the call.
      }
    };
    quietly(() => released.denoiser?.destroy());
    released.denoiser = null;
    quietly(() => released.worklet?.port.close());
    quietly(() => released.source?.disconnect());
    quietly(() => released.worklet?.disconnect());
    quietly(() => released.destination?.disconnect());
    quietly(() => void released.context?.close().catch(() => undefined));
  };

  const teardownNoiseSuppression = (): void => {
    const current = graph;
    graph = null;
    if (current) release(current);
  };

  const attachNoiseSuppression = async (stream: MediaStream): Promise<MediaStream> => {
    if (!deps.enabled()) return stream;
    teardownNoiseSuppression();
    const building: Graph = { denoiser: null, context: null, worklet: null, source: null, destination: null };
    graph = building;
    try {
      building.denoiser = await deps.loadDenoiser();
      if (graph !== building) throw new Error('the graph was torn down while it was built');
      const context = deps.createAudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
      building.context = context;
      await context.audioWorklet.addModule(deps.workletUrl);
      if (graph !== building) throw new Error('the graph was torn down while it was built');
      building.source = context.createMediaStreamSource(stream);
      const worklet = deps.createWorkletNode(context, RNNOISE_PROCESSOR_NAME, {
        numberOfInputs: 1,
        numberOfOutputs: 1,
        outputChannelCount: [1],
      });
      building.worklet = worklet;
      building.destination = context.createMediaStreamDestination();
      // The microphone is mono; a stereo destination would only send the same signal twice.
      building.destination.channelCount = 1;
      const respond = createFrameResponder(
        () => building.denoiser,
        (message, transfer) => worklet.port.postMessage(message, transfer),
      );
      worklet.port.onmessage = (event: MessageEvent) => respond(event.data);
      building.source.connect(worklet);
      worklet.connect(building.destination);
      worklet.port.postMessage({ type: 'toggle', enabled: true });
      // A context created outside a user gesture may start suspended.
      if (context.state === 'suspended') void context.resume().catch(() => undefined);
      return building.destination.stream;
    } catch (error) {
      if (graph === building) {
        deps.warn('[RNNoise] AudioWorklet başlatılamadı, bypass:', error);
        graph = null;
      }
      release(building);
      return stream;
    }
  };

  return {
    attachNoiseSuppression,
    teardownNoiseSuppression,
    /** For tests: whether a graph (complete or being built) exists. */
    hasGraph: () => graph !== null,
  };
}

export type NoiseSuppressionGraph = ReturnType<typeof createNoiseSuppressionGraph>;
