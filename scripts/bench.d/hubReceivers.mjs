// One process of hub receivers for the scale benches, driven by its parent over IPC: connects
// its share of members (all at once, as a crowd coming online would), then counts the bench
// posts that reach each socket and how long after their sending they arrived. Posts carry their
// sending time (this machine's clock, read the same way in every process), so latencies from
// several processes can be merged. Latencies are kept as a histogram of 0.5 ms buckets.
import { performance } from 'node:perf_hooks';

import { connectHub } from './benchCommunity.mjs';

const BUCKET_MS = 0.5;
const BUCKETS = 40000; // up to 20 s; later arrivals land in the last bucket

const now = () => performance.timeOrigin + performance.now();
// As SignalR clients do, so the service does not drop the connections as silent.
const KEEP_ALIVE_MS = 10000;
let sockets = [];
let counting = null;

function count(data) {
  const at = now();
  // "content":"bench RUN SENT": a message may carry several records.
  const marker = counting.marker;
  // Frames the service wrote to a socket while an earlier write was under way go out together.
  if (data.indexOf(marker) !== -1) counting.messages += 1;
  for (let i = data.indexOf(marker); i !== -1; i = data.indexOf(marker, i + marker.length)) {
    let j = i + marker.length;
    let sent = 0;
    for (; data[j] >= 0x30 && data[j] <= 0x39; j += 1) sent = sent * 10 + (data[j] - 0x30);
    const latency = at - sent / 1000;
    counting.histogram[Math.min(BUCKETS - 1, Math.max(0, Math.floor(latency / BUCKET_MS)))] += 1;
    counting.deliveries += 1;
    if (counting.first === 0) counting.first = at;
    counting.last = at;
  }
}

process.on('message', async (command) => {
  if (command.type === 'connect') {
    // Several nodes: the share is spread over them in turn.
    const origins = [command.origin].flat();
    const results = await Promise.allSettled(
      command.tokens.map((token, i) =>
        connectHub(origins[i % origins.length], token, command.serverId, command.channelId),
      ),
    );
    sockets = results.filter((r) => r.status === 'fulfilled').map((r) => r.value);
    for (const socket of sockets) socket.on('message', (data) => counting && count(data));
    setInterval(() => {
      for (const socket of sockets) if (socket.readyState === 1) socket.send('{"type":6}\x1e');
    }, KEEP_ALIVE_MS).unref();
    const failed = results.filter((r) => r.status === 'rejected');
    process.send({
      type: 'connected',
      count: sockets.length,
      failed: failed.length,
      error: failed[0]?.reason?.message,
      at: now(),
    });
  } else if (command.type === 'count') {
    counting = {
      marker: Buffer.from(`"content":"bench ${command.run} `),
      histogram: new Uint32Array(BUCKETS),
      deliveries: 0,
      messages: 0,
      first: 0,
      last: 0,
    };
    process.send({ type: 'counting' });
  } else if (command.type === 'report') {
    const { histogram, deliveries, messages, first, last } = counting;
    const closed = sockets.filter((s) => s.readyState !== 1).length;
    // Counting goes on for the same run from zero, so nothing arriving meanwhile is lost.
    counting = { ...counting, histogram: new Uint32Array(BUCKETS), deliveries: 0, messages: 0, first: 0, last: 0 };
    const buckets = [];
    histogram.forEach((n, i) => n && buckets.push([i, n]));
    process.send({ type: 'report', deliveries, messages, first, last, closed, buckets });
  } else if (command.type === 'close') {
    for (const socket of sockets) socket.terminate();
    process.exit(0);
  }
});
