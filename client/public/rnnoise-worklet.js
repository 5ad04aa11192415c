// The audio-thread half of the microphone's noise suppressor. It cuts the 128-sample render
// quanta into 480-sample frames (10 ms at 48 kHz), hands each frame to the main thread, where
// RNNoise runs, and plays the answers back in order. It never waits: a frame whose answer is
// more than two frames late is played as captured, so the added delay stays bounded.
const FRAME_SIZE = 480;
const TARGET_DELAY_FRAMES = 2;
const MAX_PENDING_FRAMES = 6;

export class RnnoiseProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.inputBuffer = new Float32Array(FRAME_SIZE);
    this.inputIndex = 0;
    this.outputFrame = null;
    this.outputIndex = 0;
    this.enabled = true;
    this.pending = 0;
    this.nextFrameId = 0;
    this.nextOutputFrameId = 0;
    // Unprocessed copies of the frames in flight, played when their answer comes too late.
    this.fallbackFrames = new Map();
    this.readyFrames = new Map();
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message === null || typeof message !== 'object') return;
    if (message.type === 'toggle') {
      this.enabled = message.enabled === true;
      return;
    }
    if (message.type !== 'processed') return;
    this.pending = Math.max(0, this.pending - 1);
    const id = message.id;
    // An answer for a frame that was already played unprocessed only frees its slot.
    if (typeof id !== 'number' || id < this.nextOutputFrameId) return;
    if (!(message.buffer instanceof ArrayBuffer) || message.buffer.byteLength !== FRAME_SIZE * 4) return;
    this.readyFrames.set(id, new Float32Array(message.buffer));
    this.fallbackFrames.delete(id);
  }

  loadOutputFrame() {
    if (this.outputFrame !== null && this.outputIndex < FRAME_SIZE) return;
    this.outputFrame = null;
    const id = this.nextOutputFrameId;
    const ahead = this.nextFrameId - id;
    let candidate = this.readyFrames.get(id);
    if (candidate === undefined && ahead > TARGET_DELAY_FRAMES) candidate = this.fallbackFrames.get(id);
    if (candidate === undefined) return;
    this.readyFrames.delete(id);
    this.fallbackFrames.delete(id);
    this.outputFrame = candidate;
    this.outputIndex = 0;
    this.nextOutputFrameId = id + 1;
  }

  queueFrame(frame) {
    const id = this.nextFrameId;
    this.nextFrameId = id + 1;
    if (!this.enabled || this.pending >= MAX_PENDING_FRAMES) {
      this.readyFrames.set(id, frame);
      return;
    }
    this.fallbackFrames.set(id, frame);
    const copy = frame.slice();
    this.port.postMessage({ type: 'process', id, buffer: copy.buffer }, [copy.buffer]);
    this.pending += 1;
  }

  process(inputs, outputs) {
    const input = inputs[0] && inputs[0][0];
    const output = outputs[0] && outputs[0][0];
    if (!input || !output) return true;
    for (let i = 0; i < input.length; i += 1) {
      this.loadOutputFrame();
      const sample = this.outputFrame === null ? 0 : this.outputFrame[this.outputIndex++];
      if (i < output.length) output[i] = sample;
      this.inputBuffer[this.inputIndex++] = input[i];
      if (this.inputIndex === FRAME_SIZE) {
        this.queueFrame(this.inputBuffer);
        this.inputBuffer = new Float32Array(FRAME_SIZE);
        this.inputIndex = 0;
      }
    }
    return true;
  }
}

registerProcessor('rnnoise-processor', RnnoiseProcessor);
