// Latency measurement: one "Ping" now, then one 20 s after each measurement completes, so
// measurements never overlap. Cancelling also voids a measurement still in flight.
import type { HubConnectionLike } from './hubConnection';

export const PING_INTERVAL_MS = 20000;

export interface Clock {
  /** High-resolution milliseconds. */
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const browserClock: Clock = {
  now: () => performance.now(),
  setTimeout: (callback, ms) => window.setTimeout(callback, ms),
  clearTimeout: (handle) => window.clearTimeout(handle as number),
};

export interface PingLoop {
  /** Cancels any scheduled measurement, measures at once, then keeps measuring. */
  restart(): void;
  cancel(): void;
}

export function createPingLoop(
  connection: () => HubConnectionLike | null,
  setLatency: (latencyMs: number | null) => void,
  clock: Clock,
): PingLoop {
  let pending: unknown = null;
  let round = 0;

  async function measure(forRound: number): Promise<void> {
    const current = connection();
    if (!current || current.state !== 'Connected') {
      setLatency(null);
      return;
    }
    const startedAt = clock.now();
    let latency: number | null;
    try {
      await current.invoke('Ping');
      latency = Math.max(0, Math.round(clock.now() - startedAt));
    } catch {
      latency = null;
    }
    if (forRound === round) setLatency(latency);
  }

  function runFrom(forRound: number): void {
    void measure(forRound).then(() => {
      if (forRound !== round) return;
      pending = clock.setTimeout(() => {
        pending = null;
        runFrom(forRound);
      }, PING_INTERVAL_MS);
    });
  }

  function cancel(): void {
    round += 1;
    if (pending !== null) clock.clearTimeout(pending);
    pending = null;
  }

  return {
    restart() {
      cancel();
      runFrom(round);
    },
    cancel,
  };
}
