// Building the graph: every failure falls back to the given stream and releases what was made.
import { describe, expect, it, vi } from 'vitest';
import { createNoiseSuppressionGraph, type NoiseSuppressionGraphDeps } from './noiseSuppressionGraph';

type Failure = 'none' | 'wasm' | 'state' | 'module' | 'node';

function fakes(failure: Failure, enabled = true) {
  const destroyed = vi.fn();
  const closed = vi.fn(async () => undefined);
  const posted: unknown[] = [];
  const processedStream = { id: 'processed' } as unknown as MediaStream;
  const node = () => ({ connect: vi.fn(), disconnect: vi.fn() });
  const context = {
    state: 'running',
    audioWorklet: {
      addModule: vi.fn(async () => (failure === 'module' ? Promise.reject(new Error('404')) : undefined)),
    },
    createMediaStreamSource: vi.fn(node),
    createMediaStreamDestination: vi.fn(() => ({ ...node(), stream: processedStream })),
    close: closed,
  };
  const warn = vi.fn();
  const deps: NoiseSuppressionGraphDeps = {
    enabled: () => enabled,
    loadDenoiser: async () => {
      if (failure === 'wasm') throw new Error('CompileError');
      if (failure === 'state') throw new Error('Failed to allocate DenoiseState');
      return { processFrame: () => undefined, destroy: destroyed };
    },
    createAudioContext: () => context as unknown as AudioContext,
    createWorkletNode: () => {
      if (failure === 'node') throw new Error('processor not registered');
      return {
        ...node(),
        port: { postMessage: (m: unknown) => posted.push(m), close: vi.fn(), onmessage: null },
      } as unknown as AudioWorkletNode;
    },
    workletUrl: 'rnnoise-worklet.js',
    warn,
  };
  return { deps, destroyed, closed, warn, posted, processedStream };
}

describe('noise suppression graph', () => {
  const raw = { id: 'raw' } as unknown as MediaStream;

  it('builds the graph and returns its stream, switched on in the worklet', async () => {
    const f = fakes('none');
    const graph = createNoiseSuppressionGraph(f.deps);
    expect(await graph.attachNoiseSuppression(raw)).toBe(f.processedStream);
    expect(f.posted).toEqual([{ type: 'toggle', enabled: true }]);
    graph.teardownNoiseSuppression();
    expect(f.destroyed).toHaveBeenCalledOnce();
    expect(f.closed).toHaveBeenCalledOnce();
    expect(graph.hasGraph()).toBe(false);
  });

  it('with the setting off the stream is returned as it is and nothing is built', async () => {
    const f = fakes('none', false);
    const graph = createNoiseSuppressionGraph(f.deps);
    expect(await graph.attachNoiseSuppression(raw)).toBe(raw);
    expect(graph.hasGraph()).toBe(false);
  });

  it.each<Failure>(['wasm', 'state', 'module', 'node'])(
    'a %s failure falls back to the raw stream and releases the graph',
    async (failure) => {
      const f = fakes(failure);
      const graph = createNoiseSuppressionGraph(f.deps);
      expect(await graph.attachNoiseSuppression(raw)).toBe(raw);
      expect(f.warn).toHaveBeenCalledWith('[RNNoise] AudioWorklet başlatılamadı, bypass:', expect.any(Error));
      expect(graph.hasGraph()).toBe(false);
      if (failure === 'module' || failure === 'node') {
        expect(f.destroyed).toHaveBeenCalledOnce();
        expect(f.closed).toHaveBeenCalledOnce();
      }
    },
  );
});
