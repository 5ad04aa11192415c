// Runs the real worklet script outside an audio thread: the processor's port is a plain queue the
// test drains, and a "main thread" answers it with a real RNNoise instance (or holds it back).
export interface WorkletMessage {
  type: string;
  id?: number;
  buffer?: ArrayBuffer;
  enabled?: boolean;
}

export interface ProcessorUnderTest {
  port: { onmessage: ((event: { data: unknown }) => void) | null; sent: WorkletMessage[] };
  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean;
  pending: number;
}

type ProcessorClass = new () => ProcessorUnderTest;

let processorClass: Promise<ProcessorClass> | null = null;

/** Loads public/rnnoise-worklet.js once with stand-ins for the audio-worklet globals. */
export function loadProcessorClass(): Promise<ProcessorClass> {
  processorClass ??= (async () => {
    const registered = new Map<string, ProcessorClass>();
    const scope = globalThis as unknown as Record<string, unknown>;
    scope.AudioWorkletProcessor = class {
      port = {
        onmessage: null,
        sent: [] as WorkletMessage[],
        postMessage(message: WorkletMessage) {
          this.sent.push(message);
        },
      };
    };
    scope.registerProcessor = (name: string, constructor: ProcessorClass) => registered.set(name, constructor);
    // A path the type checker does not follow: the worklet is plain script served as it stands.
    const script = '../../../public/rnnoise-worklet.js';
    await import(/* @vite-ignore */ script);
    const found = registered.get('rnnoise-processor');
    if (!found) throw new Error('the worklet did not register "rnnoise-processor"');
    return found;
  })();
  return processorClass;
}

/** Delivers a message to the processor as its port would. */
export function deliver(processor: ProcessorUnderTest, data: unknown): void {
  processor.port.onmessage?.({ data });
}

/** Takes the messages the processor has posted since the last call. */
export function drain(processor: ProcessorUnderTest): WorkletMessage[] {
  const sent = processor.port.sent;
  processor.port.sent = [];
  return sent;
}

/** Feeds the signal through in blocks of `quantum` samples; returns what the processor played. */
export function render(
  processor: ProcessorUnderTest,
  signal: Float32Array,
  quantum: number,
  afterBlock: (processor: ProcessorUnderTest) => void = () => {},
): Float32Array {
  const played = new Float32Array(signal.length);
  for (let start = 0; start < signal.length; start += quantum) {
    const input = signal.subarray(start, Math.min(signal.length, start + quantum));
    const output = new Float32Array(input.length);
    processor.process([[input]], [[output]]);
    played.set(output, start);
    afterBlock(processor);
  }
  return played;
}
