// Noise suppression with the client's own pieces: the RNNoise build the client ships
// (@shiguredo/rnnoise-wasm, base64 inside the module) and the worklet script it serves
// (client/public/rnnoise-worklet.js), run in Node with stand-ins for the audio-worklet globals.
//  1. RNNoise time per 480-sample frame (10 ms at 48 kHz) over 30 s of noisy voice: p50, p99 and
//     worst, against the 10 ms budget (the processing runs on the page's main thread).
//  2. Delay added by the graph: the worklet's framing (128-sample render quanta into 480-sample
//     frames, answered right after each quantum) plus RNNoise's own delay, found by
//     cross-correlating a clean voiced signal with RNNoise's output.
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const SAMPLE_RATE = 48000;
const FRAME = 480;
const QUANTUM = 128;
const TARGET_DELAY_FRAMES = 2;
const SECONDS = Number(process.env.BENCH_NOISE_SECONDS ?? 30);

// The package's loader runs only where a browser-like global exists.
globalThis.window ??= globalThis;
const rnnoisePackage = path.join(root, 'client', 'node_modules', '@shiguredo', 'rnnoise-wasm');
const { Rnnoise } = await import(pathToFileURL(path.join(rnnoisePackage, 'dist', 'rnnoise.js')).href);

// A voice whose pitch glides between 100 and 250 Hz (so the signal never repeats itself and the
// correlation has one clear peak), in syllables, over white noise.
function noisyVoice(length, noise = 0.04) {
  let seed = 0x2545f491;
  let phase = 0;
  return Float32Array.from({ length }, (_, i) => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    const t = i / SAMPLE_RATE;
    const pitch = 175 + 75 * Math.sin(2 * Math.PI * 0.7 * t);
    phase += (2 * Math.PI * pitch) / SAMPLE_RATE;
    let voice = 0;
    for (let h = 1; h <= 12; h += 1) voice += Math.sin(h * phase) / h;
    const envelope = Math.max(0, Math.sin(2 * Math.PI * 3 * t));
    return 0.1 * envelope * voice + ((seed >>> 0) / 0xffffffff - 0.5) * noise;
  });
}

function denoise(state, frame) {
  for (let i = 0; i < FRAME; i += 1) frame[i] = Math.min(32767, Math.max(-32768, frame[i] * 32768));
  state.processFrame(frame);
  for (let i = 0; i < FRAME; i += 1) frame[i] = Math.min(1, Math.max(-1, frame[i] / 32768));
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

// 1. time per frame
const loadStart = performance.now();
const rnnoise = await Rnnoise.load();
const state = rnnoise.createDenoiseState();
const loadMs = performance.now() - loadStart;
const signal = noisyVoice(SECONDS * SAMPLE_RATE);
const WARM_UP_FRAMES = 200;
const times = [];
for (let start = 0, index = 0; start + FRAME <= signal.length; start += FRAME, index += 1) {
  const frame = signal.slice(start, start + FRAME);
  const before = performance.now();
  denoise(state, frame);
  // The engine compiles the module's hot code during the first frames; count steady state.
  if (index >= WARM_UP_FRAMES) times.push(performance.now() - before);
}
times.sort((a, b) => a - b);
console.log(
  `RNNoise load and state: ${loadMs.toFixed(0)} ms (once per graph); machine load ${os.loadavg()[0].toFixed(2)}`,
);
console.log(
  `RNNoise per 10 ms frame over ${times.length} frames: p50 ${percentile(times, 50).toFixed(3)} ms, ` +
    `p99 ${percentile(times, 99).toFixed(3)} ms, worst ${times[times.length - 1].toFixed(3)} ms ` +
    `(budget 10 ms; p99 uses ${((percentile(times, 99) / 10) * 100).toFixed(1)} % of it)`,
);

// 2. delay: the worklet's framing (frames sent back unchanged right after each render quantum,
//    the best a main thread can do) and RNNoise's own delay (clean voice in, cross-correlated)
const registered = new Map();
globalThis.AudioWorkletProcessor = class {
  port = {
    sent: [],
    onmessage: null,
    postMessage(message) {
      this.sent.push(message);
    },
  };
};
globalThis.registerProcessor = (name, constructor) => registered.set(name, constructor);
await import(pathToFileURL(path.join(root, 'client', 'public', 'rnnoise-worklet.js')).href);
const processor = new (registered.get('rnnoise-processor'))();
const ramp = Float32Array.from({ length: 20 * FRAME }, (_, i) => (i + 1) / (20 * FRAME));
const echoed = new Float32Array(ramp.length);
for (let start = 0; start < ramp.length; start += QUANTUM) {
  const output = new Float32Array(Math.min(QUANTUM, ramp.length - start));
  processor.process([[ramp.subarray(start, start + output.length)]], [[output]]);
  echoed.set(output, start);
  for (const message of processor.port.sent.splice(0)) {
    processor.port.onmessage({ data: { type: 'processed', id: message.id, buffer: message.buffer } });
  }
}
const framing = echoed.findIndex((value) => value !== 0);

const graphState = rnnoise.createDenoiseState();
const voice = noisyVoice(3 * SAMPLE_RATE, 0);
const denoised = new Float32Array(voice.length);
for (let start = 0; start + FRAME <= voice.length; start += FRAME) {
  const frame = voice.slice(start, start + FRAME);
  denoise(graphState, frame);
  denoised.set(frame, start);
}
let best = { lag: 0, score: -Infinity };
for (let lag = 0; lag <= 4 * FRAME; lag += 1) {
  let score = 0;
  for (let i = SAMPLE_RATE; i < 2 * SAMPLE_RATE; i += 1) score += voice[i] * denoised[i + lag];
  if (score > best.score) best = { lag, score };
}
const ms = (samples) => ((samples / SAMPLE_RATE) * 1000).toFixed(1);
console.log(
  `Delay added by the graph: ${framing + best.lag} samples = ${ms(framing + best.lag)} ms ` +
    `(worklet framing ${framing} samples = ${ms(framing)} ms with ${QUANTUM}-sample quanta, ` +
    `RNNoise itself ${best.lag} samples = ${ms(best.lag)} ms); a late answer adds at most ` +
    `${TARGET_DELAY_FRAMES} more frames before the unprocessed frame is played`,
);
state.destroy();
graphState.destroy();
