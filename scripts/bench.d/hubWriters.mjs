// One process of bench writers, driven by its parent over IPC: its loops post to a channel as
// fast as the service answers, loop i through origins[i], until the time is up. Posts
// carry their sending time (this machine's clock, read as the receivers read it), so the
// receivers can tell how long each took to reach them. Several such processes keep one Node
// process's own ceiling out of what the bench measures.
import { performance } from 'node:perf_hooks';

import { api } from '../../e2e/lib/accounts.mjs';

const now = () => performance.timeOrigin + performance.now();

process.on('message', async (command) => {
  if (command.type === 'flood') {
    const { origins, token, channel, run, loops, seconds } = command;
    let accepted = 0;
    let refused = 0;
    const deadline = performance.now() + seconds * 1000;
    const loop = async (origin) => {
      while (performance.now() < deadline) {
        const sent = await api(origin, `/api/channels/${channel}/messages`, {
          method: 'POST',
          token,
          body: { content: `bench ${run} ${Math.round(now() * 1000)}` },
        });
        if (sent.status === 201) accepted += 1;
        else refused += 1;
      }
    };
    await Promise.all(Array.from({ length: loops }, (_, i) => loop(origins[i])));
    process.send({ type: 'flooded', accepted, refused });
  } else if (command.type === 'close') {
    process.exit(0);
  }
});
