// Bench writers spread over several Node processes (hubWriters.mjs): one process posting as fast
// as two nodes answer becomes the ceiling itself, so the loops are shared out over processes as
// the receivers are (hubCrowd.mjs), and their counts merged.
import { fork } from 'node:child_process';
import { performance } from 'node:perf_hooks';

import { closeWorkers } from './hubCrowd.mjs';

export class Flood {
  constructor(count) {
    this.workers = Array.from({ length: count }, () => fork(new URL('./hubWriters.mjs', import.meta.url)));
  }

  get pids() {
    return this.workers.map((worker) => worker.pid);
  }

  // `loops` writers in all, shared out over the processes; loop i of the whole posts through
  // origin i % origins, so each node gets its share whatever the process count.
  async flood({ origins, token, channel, run, loops, seconds }) {
    const started = performance.now();
    const answers = await Promise.all(
      this.workers.map(
        (worker, p) =>
          new Promise((resolve, reject) => {
            const onExit = (code) => reject(new Error(`writer process ${p} exited with ${code}`));
            worker.once('exit', onExit);
            worker.once('message', (message) => {
              worker.off('exit', onExit);
              resolve(message);
            });
            const mine = Array.from({ length: loops }, (_, i) => i).filter((i) => i % this.workers.length === p);
            worker.send({
              type: 'flood',
              origins: mine.map((i) => origins[i % origins.length]),
              token,
              channel,
              run,
              loops: mine.length,
              seconds,
            });
          }),
      ),
    );
    return {
      accepted: answers.reduce((sum, a) => sum + a.accepted, 0),
      refused: answers.reduce((sum, a) => sum + a.refused, 0),
      seconds: (performance.now() - started) / 1000,
    };
  }

  async close() {
    await closeWorkers(this.workers);
  }
}
