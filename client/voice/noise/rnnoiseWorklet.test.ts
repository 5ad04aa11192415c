// The worklet's framing against a main thread that answers at once, late, or never, and the whole
// path (worklet plus the real RNNoise build) on a generated noisy recording.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createFrameResponder } from './frameDenoising';
import { loadDenoiser, RNNOISE_FRAME_SIZE, type Denoiser } from './rnnoiseDenoiser';
import { deliver, drain, loadProcessorClass, render, type ProcessorUnderTest } from './testing/workletHarness';

const FRAME = RNNOISE_FRAME_SIZE;
const SAMPLE_RATE = 48000;

/** A signal with no zero sample, so silence in the output can only be inserted delay. */
function ramp(length: number): Float32Array {
  return Float32Array.from({ length }, (_, i) => ((i % 997) + 1) / 1000);
}

async function newProcessor(): Promise<ProcessorUnderTest> {
  const Processor = await loadProcessorClass();
  return new Processor();
}

/** A main thread that sends every frame back unchanged, optionally only after some blocks. */
function echo(options: { holdBlocks?: number; answer?: (id: number) => boolean } = {}) {
  const waiting: { message: { id?: number; buffer?: ArrayBuffer }; due: number }[] = [];
  let block = 0;
  return (processor: ProcessorUnderTest) => {
    block += 1;
    for (const message of drain(processor)) {
      if (message.type !== 'process') continue;
      if (options.answer && !options.answer(message.id ?? -1)) continue;
      waiting.push({ message, due: block + (options.holdBlocks ?? 0) });
    }
    while (waiting.length > 0 && waiting[0].due <= block) {
      const { message } = waiting.shift()!;
      deliver(processor, { type: 'processed', id: message.id, buffer: message.buffer });
    }
  };
}

/** The played samples without the silence inserted while waiting; must be the input's prefix. */
function playedWithoutInsertedSilence(played: Float32Array): { samples: Float32Array; silent: number } {
  const samples = played.filter((value) => value !== 0);
  return { samples, silent: played.length - samples.length };
}

describe('worklet framing', () => {
  const cases = [
    { name: 'render quanta of 128, exact multiple of frames', quantum: 128, length: 1920 * 10 },
    { name: 'render quanta of 128, a partial frame at the end', quantum: 128, length: 1920 * 10 + 300 },
    { name: 'quanta larger than a frame', quantum: 1000, length: 24000 },
    { name: 'quanta equal to a frame', quantum: 480, length: 4800 },
    { name: 'odd quanta', quantum: 77, length: 9999 },
  ];

  it.each(cases)('$name: every sample once, in order, after a bounded delay', async ({ quantum, length }) => {
    const processor = await newProcessor();
    const signal = ramp(length);
    const played = render(processor, signal, quantum, echo());
    const { samples, silent } = playedWithoutInsertedSilence(played);
    expect(Array.from(samples)).toEqual(Array.from(signal.subarray(0, samples.length)));
    // Waiting for frame 0 plus at most one block of the main thread's answer.
    expect(silent).toBeLessThanOrEqual(FRAME + quantum);
    expect(processor.pending).toBe(0);
  });

  it('a partial frame is not sent until it is full', async () => {
    const processor = await newProcessor();
    render(processor, ramp(FRAME - 1), 128);
    expect(drain(processor)).toEqual([]);
    render(processor, ramp(1), 1);
    const sent = drain(processor);
    expect(sent.map((message) => [message.type, message.id, message.buffer?.byteLength])).toEqual([
      ['process', 0, FRAME * 4],
    ]);
  });

  it('a starved main thread: frames are played unprocessed, delay stays bounded, late answers are dropped', async () => {
    const processor = await newProcessor();
    const signal = ramp(FRAME * 40);
    const held: { id?: number; buffer?: ArrayBuffer }[] = [];
    const played = render(processor, signal, 128, (p) => held.push(...drain(p)));
    const { samples, silent } = playedWithoutInsertedSilence(played);
    expect(Array.from(samples)).toEqual(Array.from(signal.subarray(0, samples.length)));
    // Three frames of waiting (the frame itself plus the target delay), no more.
    expect(silent).toBeLessThanOrEqual(3 * FRAME + 128);
    // Never more than six frames in flight; the rest bypassed the main thread.
    expect(held).toHaveLength(6);
    expect(processor.pending).toBe(6);
    const before = render(processor, ramp(FRAME), 128);
    for (const message of held) deliver(processor, { type: 'processed', id: message.id, buffer: message.buffer });
    expect(processor.pending).toBe(0);
    const after = render(processor, ramp(FRAME * 4), 128);
    expect(after.every((value) => value !== 0) && before.every((value) => value !== 0)).toBe(true);
  });

  it('answers two blocks late still arrive in time and are played', async () => {
    const processor = await newProcessor();
    const signal = ramp(FRAME * 20);
    const played = render(processor, signal, 128, echo({ holdBlocks: 2 }));
    const { samples, silent } = playedWithoutInsertedSilence(played);
    expect(Array.from(samples)).toEqual(Array.from(signal.subarray(0, samples.length)));
    expect(silent).toBeLessThanOrEqual(3 * FRAME + 128);
  });

  it('a lost answer falls back to its unprocessed frame without a gap later on', async () => {
    const processor = await newProcessor();
    const signal = ramp(FRAME * 20);
    const played = render(processor, signal, 128, echo({ answer: (id) => id !== 5 }));
    const { samples, silent } = playedWithoutInsertedSilence(played);
    expect(Array.from(samples)).toEqual(Array.from(signal.subarray(0, samples.length)));
    expect(silent).toBeLessThanOrEqual(3 * FRAME + 128);
  });

  it.each([
    { name: 'without an id', message: { type: 'processed' } },
    { name: 'with a text id', message: { type: 'processed', id: '0', buffer: new ArrayBuffer(FRAME * 4) } },
    { name: 'with a short buffer', message: { type: 'processed', id: 0, buffer: new ArrayBuffer(8) } },
  ])('an answer $name only frees its slot', async ({ message }) => {
    const processor = await newProcessor();
    render(processor, ramp(FRAME), 128);
    expect(processor.pending).toBe(1);
    deliver(processor, message);
    expect(processor.pending).toBe(0);
    deliver(processor, message);
    expect(processor.pending).toBe(0);
  });

  it('switched off, frames bypass the main thread', async () => {
    const processor = await newProcessor();
    deliver(processor, { type: 'toggle', enabled: false });
    const signal = ramp(FRAME * 4);
    const played = render(processor, signal, 128);
    expect(drain(processor)).toEqual([]);
    const { samples } = playedWithoutInsertedSilence(played);
    expect(Array.from(samples)).toEqual(Array.from(signal.subarray(0, samples.length)));
  });

  it('missing input or output channels leave the processor alive and untouched', async () => {
    const processor = await newProcessor();
    expect(processor.process([[]], [[new Float32Array(128)]])).toBe(true);
    expect(processor.process([[new Float32Array(128)]], [])).toBe(true);
    expect(drain(processor)).toEqual([]);
  });
});

describe('worklet with the real RNNoise build', () => {
  let denoiser: Denoiser;
  beforeAll(async () => {
    denoiser = await loadDenoiser();
  }, 60000);
  afterAll(() => denoiser?.destroy());

  /** Runs a recording through the worklet and the main thread's RNNoise, answering every block. */
  async function denoiseThroughWorklet(signal: Float32Array): Promise<Float32Array> {
    const processor = await newProcessor();
    const answered: number[] = [];
    const respond = createFrameResponder(
      () => denoiser,
      (message) => {
        answered.push(message.id);
        deliver(processor, message);
      },
    );
    const played = render(processor, signal, 128, (p) => drain(p).forEach(respond));
    expect(answered).toEqual(Array.from({ length: Math.floor(signal.length / FRAME) }, (_, i) => i));
    expect(processor.pending).toBe(0);
    return played;
  }

  function energy(samples: Float32Array): number {
    let sum = 0;
    for (const sample of samples) sum += sample * sample;
    return sum / samples.length;
  }

  /** Deterministic white noise (a fixed-seed generator keeps the fixture the same every run). */
  function whiteNoise(length: number, amplitude: number): Float32Array {
    let seed = 0x2545f491;
    return Float32Array.from({ length }, () => {
      seed ^= seed << 13;
      seed ^= seed >>> 17;
      seed ^= seed << 5;
      return ((seed >>> 0) / 0xffffffff - 0.5) * 2 * amplitude;
    });
  }

  /** A voiced pattern: a 140 Hz harmonic series, syllable-like bursts at 4 per second. */
  function voicedPattern(length: number): Float32Array {
    return Float32Array.from({ length }, (_, i) => {
      const t = i / SAMPLE_RATE;
      const envelope = Math.max(0, Math.sin(2 * Math.PI * 4 * t)) ** 0.5;
      let voice = 0;
      for (let harmonic = 1; harmonic <= 20; harmonic += 1) {
        const formant =
          Math.exp(-(((harmonic * 140 - 700) / 600) ** 2)) + 0.5 * Math.exp(-(((harmonic * 140 - 1800) / 500) ** 2));
        voice += (formant / harmonic ** 0.5) * Math.sin(2 * Math.PI * 140 * harmonic * t);
      }
      return 0.12 * envelope * voice;
    });
  }

  it('removes noise: a noise-only stretch loses at least 10 dB, a voiced stretch keeps most energy', async () => {
    const seconds = (value: number) => Math.round(value * SAMPLE_RATE);
    const noise = whiteNoise(seconds(4), 0.02);
    const voiced = voicedPattern(seconds(2));
    const recording = noise.slice();
    // First two seconds noise only, then voice over the same noise.
    for (let i = 0; i < voiced.length; i += 1) recording[seconds(2) + i] += voiced[i];

    const played = await denoiseThroughWorklet(recording);
    // The graph's delay is a whole number of samples; compare like with like by shifting it back.
    const delay = played.findIndex((value) => value !== 0);
    const output = played.subarray(delay);
    // Skip the model's first half second of adaptation.
    const noiseIn = energy(recording.subarray(seconds(0.5), seconds(2)));
    const noiseOut = energy(output.subarray(seconds(0.5), seconds(2)));
    const voicedIn = energy(recording.subarray(seconds(2.5), seconds(4) - delay));
    const voicedOut = energy(output.subarray(seconds(2.5), seconds(4) - delay));

    expect(10 * Math.log10(noiseIn / noiseOut)).toBeGreaterThanOrEqual(10);
    expect(voicedOut / voicedIn).toBeGreaterThan(0.5);
  }, 60000);
});
