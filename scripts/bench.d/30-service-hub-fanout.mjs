// Connects many raw hub clients of one user (all in that user's group), then changes the user's
// display name: the service publishes "UserProfileUpdated" once to the group and every client
// receives it. Loopback only; bounded in clients, rounds and time.
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';

import { api, registerUser } from '../../e2e/lib/accounts.mjs';
import { startService } from '../../e2e/lib/service.mjs';

// The WebSocket client is installed with the end-to-end tests.
const WebSocket = createRequire(new URL('../../e2e/package.json', import.meta.url))('ws');

const clients = Number(process.env.BENCH_HUB_CLIENTS ?? 1000);
const rounds = Number(process.env.BENCH_HUB_ROUNDS ?? 10);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function connect(origin, token) {
  const negotiate = await api(origin, '/hubs/chat/negotiate?negotiateVersion=1', { method: 'POST', token });
  const url = `${origin.replace('http', 'ws')}/hubs/chat?id=${encodeURIComponent(negotiate.body.connectionToken)}&access_token=${encodeURIComponent(token)}`;
  const socket = new WebSocket(url);
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  const handshake = new Promise((resolve) => socket.once('message', resolve));
  socket.send('{"protocol":"json","version":1}\x1e');
  await handshake;
  return socket;
}

const service = await startService();
const sockets = [];
try {
  const user = await registerUser(service.origin);
  const connectStart = performance.now();
  for (let i = 0; i < clients; i += 50) {
    const batch = [];
    for (let j = i; j < Math.min(clients, i + 50); j += 1) batch.push(connect(service.origin, user.accessToken));
    sockets.push(...(await Promise.all(batch)));
  }
  const connectMs = performance.now() - connectStart;
  console.log(`hub: ${sockets.length} clients connected in ${connectMs.toFixed(0)} ms`);

  const lasts = [];
  const medians = [];
  for (let round = 0; round < rounds; round += 1) {
    const arrivals = [];
    const done = new Promise((resolve) => {
      for (const socket of sockets) {
        const onMessage = (data) => {
          if (!String(data).includes('UserProfileUpdated')) return;
          socket.off('message', onMessage);
          arrivals.push(performance.now());
          if (arrivals.length === sockets.length) resolve();
        };
        socket.on('message', onMessage);
      }
    });
    const start = performance.now();
    await api(service.origin, '/api/users/me', {
      method: 'PATCH',
      token: user.accessToken,
      body: { displayName: `Bench ${round}` },
    });
    await Promise.race([
      done,
      new Promise((_, reject) => setTimeout(() => reject(new Error('fan-out timed out')), 30000)),
    ]);
    const latencies = arrivals.map((t) => t - start).sort((a, b) => a - b);
    medians.push(percentile(latencies, 50));
    lasts.push(latencies[latencies.length - 1]);
  }
  medians.sort((a, b) => a - b);
  lasts.sort((a, b) => a - b);
  console.log(
    `hub fan-out to ${sockets.length} clients over ${rounds} rounds: median client ` +
      `${percentile(medians, 50).toFixed(1)} ms, last client p50 ${percentile(lasts, 50).toFixed(1)} ms, ` +
      `worst ${lasts[lasts.length - 1].toFixed(1)} ms (includes the PATCH round trip)`,
  );
} finally {
  for (const socket of sockets) socket.terminate();
  await service.stop();
}
