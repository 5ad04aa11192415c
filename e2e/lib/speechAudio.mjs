// Speech for the fake microphone. Chromium's own fake microphone is a steady beep, and a
// synthetic voiced pattern repeats so exactly that the noise suppressor learns it as noise within
// a second or two (it measured -80 dB from the second second on); a recorded sentence passes it
// unchanged, as a user's voice does. fixtures/speech.wav is synthetic speech made once with
// espeak-ng:
//   espeak-ng -v en -s 155 -g 4 -w e2e/fixtures/speech.wav "Hello, can you hear me? ..."
// It is stored at espeak-ng's 22,050 Hz and written out at the 48 kHz of a capture device.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const fixture = fileURLToPath(new URL('../fixtures/speech.wav', import.meta.url));
const SAMPLE_RATE = 48000;

/** The 16-bit mono samples and rate of a PCM WAV file, found by its chunks. */
function readWav(file) {
  const bytes = fs.readFileSync(file);
  let offset = 12;
  let rate = 0;
  while (offset + 8 <= bytes.length) {
    const id = bytes.toString('ascii', offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    const body = offset + 8;
    if (id === 'fmt ') {
      if (
        bytes.readUInt16LE(body) !== 1 ||
        bytes.readUInt16LE(body + 2) !== 1 ||
        bytes.readUInt16LE(body + 14) !== 16
      ) {
        throw new Error(`${file}: expected 16-bit mono PCM`);
      }
      rate = bytes.readUInt32LE(body + 4);
    } else if (id === 'data') {
      // espeak-ng may leave the streaming placeholder size; the file's end bounds the samples.
      const end = Math.min(bytes.length, body + size);
      const samples = new Int16Array(Math.floor((end - body) / 2));
      for (let i = 0; i < samples.length; i += 1) samples[i] = bytes.readInt16LE(body + 2 * i);
      if (!rate) throw new Error(`${file}: data before format`);
      return { rate, samples };
    }
    offset = body + size + (size % 2);
  }
  throw new Error(`${file}: no data chunk`);
}

function resample({ rate, samples }, targetRate) {
  const out = new Int16Array(Math.floor((samples.length * targetRate) / rate));
  for (let i = 0; i < out.length; i += 1) {
    const position = (i * rate) / targetRate;
    const index = Math.floor(position);
    const a = samples[index] ?? 0;
    const b = samples[index + 1] ?? a;
    out[i] = Math.round(a + (b - a) * (position - index));
  }
  return out;
}

function wavFile(samples) {
  const data = Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength);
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

/** The path of the speech WAV at 48 kHz (written once per process); Chromium loops it. */
export function speechAudioFile() {
  if (!written) {
    const file = path.join(os.tmpdir(), `murmika-speech-${process.pid}.wav`);
    fs.writeFileSync(file, wavFile(resample(readWav(fixture), SAMPLE_RATE)));
    written = file;
  }
  return written;
}

/** The Chromium flag that makes the fake microphone speak. */
export function speechAudioFlag() {
  return `--use-file-for-fake-audio-capture=${speechAudioFile()}`;
}
