// A speech-like microphone signal for the fake capture device. Chromium's own fake microphone is
// a steady beep, which the noise suppressor rightly removes as noise; a voiced pattern (a 140 Hz
// harmonic series with formant-like weights, in syllable-like bursts) passes through it, so the
// tests hear the other side with noise suppression on, as users have it.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const SAMPLE_RATE = 48000;
const SECONDS = 4;

function voicedSamples() {
  const samples = new Int16Array(SAMPLE_RATE * SECONDS);
  for (let i = 0; i < samples.length; i += 1) {
    const t = i / SAMPLE_RATE;
    let voice = 0;
    for (let harmonic = 1; harmonic <= 20; harmonic += 1) {
      const formant = Math.exp(-(((harmonic * 140 - 700) / 600) ** 2)) + 0.5 * Math.exp(-(((harmonic * 140 - 1800) / 500) ** 2));
      voice += (formant / harmonic ** 0.5) * Math.sin(2 * Math.PI * 140 * harmonic * t);
    }
    // Four syllables a second, each rising and falling smoothly.
    const envelope = Math.max(0, Math.sin(2 * Math.PI * 4 * t)) ** 2;
    samples[i] = Math.round(Math.max(-1, Math.min(1, 0.25 * voice * envelope)) * 32767);
  }
  return samples;
}

function wavFile(samples) {
  const data = Buffer.from(samples.buffer);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVE', 8);
  header.write('fmt ', 12);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(SAMPLE_RATE, 24);
  header.writeUInt32LE(SAMPLE_RATE * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

let written = null;

/** The path of the voiced WAV (written once per process); Chromium loops it. */
export function voicedAudioFile() {
  if (!written) {
    const file = path.join(os.tmpdir(), `murmika-voiced-${process.pid}.wav`);
    fs.writeFileSync(file, wavFile(voicedSamples()));
    written = file;
  }
  return written;
}

/** The Chromium flag that makes the fake microphone play the voiced pattern. */
export function voicedAudioFlag() {
  return `--use-file-for-fake-audio-capture=${voicedAudioFile()}`;
}
