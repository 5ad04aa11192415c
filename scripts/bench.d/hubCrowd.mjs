// Hub receivers spread over several Node processes (hubReceivers.mjs), for the benches that
// need more sockets read than one process keeps up with: connect them, count the deliveries of a
// run, and merge the processes' counts and latency histograms.
import { fork } from 'node:child_process';
import { performance } from 'node:perf_hooks';

import { sleep } from './benchCommunity.mjs';

const SETTLE_MS = 15000;
const BUCKET_MS = 0.5;
const now = () => performance.timeOrigin + performance.now();

// Receiver processes, each holding a share of the members' connections.
export class Crowd {
  constructor(count) {
    this.workers = Array.from({ length: count }, () => fork(new URL('./hubReceivers.mjs', import.meta.url)));
    this.size = 0;
  }

  ask(command, answer) {
    return Promise.all(
      this.workers.map(
        (worker, i) =>
          new Promise((resolve, reject) => {
            const onExit = (code) => reject(new Error(`receiver process ${i} exited with ${code}`));
            const onMessage = (message) => {
              if (message.type !== answer) return;
              worker.off('message', onMessage);
              worker.off('exit', onExit);
              resolve(message);
            };
            worker.on('message', onMessage);
            worker.once('exit', onExit);
            worker.send(typeof command === 'function' ? command(i) : command);
          }),
      ),
    );
  }

  // Connects every token at once; answers the milliseconds until the last one had joined.
  // `origin` may be a list: token i then connects to origin i % length (several nodes).
  async connect(origin, tokens, server) {
    const shares = this.workers.map((_, i) => tokens.filter((_, j) => j % this.workers.length === i));
    // Worker i's share starts at token i, so its own turn over the origins starts there too.
    const origins = [origin].flat();
    const rotated = (i) => origins.map((_, k) => origins[(i + k) % origins.length]);
    const started = now();
    const answers = await this.ask(
      (i) => ({
        type: 'connect',
        origin: rotated(i),
        tokens: shares[i],
        serverId: server.id,
        channelId: server.channel,
      }),
      'connected',
    );
    this.size = answers.reduce((sum, a) => sum + a.count, 0);
    const failed = answers.reduce((sum, a) => sum + a.failed, 0);
    if (failed) throw new Error(`${failed} hub clients failed to connect: ${answers.find((a) => a.error)?.error}`);
    return Math.max(...answers.map((a) => a.at)) - started;
  }

  async count(run) {
    await this.ask({ type: 'count', run }, 'counting');
  }

  // Deliveries since count(), merged over the processes (and the counters reset).
  async report() {
    const answers = await this.ask({ type: 'report' }, 'report');
    const histogram = new Map();
    for (const a of answers)
      for (const [bucket, n] of a.buckets) histogram.set(bucket, (histogram.get(bucket) ?? 0) + n);
    const deliveries = answers.reduce((sum, a) => sum + a.deliveries, 0);
    const at = (p) => {
      let seen = 0;
      for (const bucket of [...histogram.keys()].sort((a, b) => a - b)) {
        seen += histogram.get(bucket);
        if (seen > (p / 100) * deliveries) return (bucket + 1) * BUCKET_MS;
      }
      return NaN;
    };
    return {
      deliveries,
      messages: answers.reduce((sum, a) => sum + a.messages, 0),
      closed: answers.reduce((sum, a) => sum + a.closed, 0),
      first: Math.min(...answers.map((a) => a.first || Infinity)),
      last: Math.max(...answers.map((a) => a.last)),
      p50: at(50),
      p99: at(99),
    };
  }

  // Counts `run`'s deliveries (counting started with count(run)) until `expected` arrived or the time is up; the latency
  // percentiles are those of the first report, which holds all but the stragglers.
  async settle(run, expected) {
    const parts = [await this.report()];
    let deliveries = parts[0].deliveries;
    const give = performance.now() + SETTLE_MS;
    while (deliveries < expected && performance.now() < give) {
      await sleep(100);
      parts.push(await this.report());
      deliveries += parts.at(-1).deliveries;
    }
    const first = Math.min(...parts.map((p) => p.first));
    const last = Math.max(...parts.map((p) => p.last));
    return {
      deliveries,
      messages: parts.reduce((sum, p) => sum + p.messages, 0),
      closed: parts.at(-1).closed,
      perSecond: deliveries / ((last - first) / 1000),
      p50: parts[0].p50,
      p99: parts[0].p99,
    };
  }

  /** The receiver processes' pids, to read what they cost. */
  get pids() {
    return this.workers.map((worker) => worker.pid);
  }

  async close() {
    await closeWorkers(this.workers);
  }
}

/** Asks bench worker processes to close and waits until each has exited. */
export function closeWorkers(workers) {
  return Promise.all(
    workers.map(
      (worker) =>
        new Promise((resolve) => {
          if (worker.exitCode !== null) return resolve();
          worker.once('exit', resolve);
          worker.send({ type: 'close' });
        }),
    ),
  );
}
