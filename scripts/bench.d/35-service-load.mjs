// Three figures of the service under load, each with its baseline from the same run:
// 1. GET /api/users/me while 20 clients sign in back to back (each to their own account, then
//    all guessing one account's password), against the same GET idle, with the service's memory;
// 2. posts per second by one writer in servers of 3, 1,000 and 10,000 members, as ratios to 3;
// 3. hub deliveries to 1,000 users with one connection each, at 100 and at 20 posts per second
//    offered, with delivery latency from sending the post to its receipt, then at 200 for headroom.
// Members are written straight into the service's database (hashing 10,000 passwords through
// the API would take minutes); their access tokens are signed with the data directory's key.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { api, registerUser } from '../../e2e/lib/accounts.mjs';
import { startService } from '../../e2e/lib/service.mjs';
import { accessKey, addMembers, connectHub, createServer, ms, percentile, sleep, tokenFor } from './benchCommunity.mjs';

const LOGINS = Number(process.env.BENCH_LOGINS ?? 20);
const PROBES = Number(process.env.BENCH_PROBES ?? 300);
const POST_SECONDS = Number(process.env.BENCH_POST_SECONDS ?? 4);
const SIZES = (process.env.BENCH_SIZES ?? '3,1000,10000').split(',').map(Number);
const HUB_USERS = Number(process.env.BENCH_HUB_USERS ?? 1000);
const HUB_SECONDS = Number(process.env.BENCH_HUB_SECONDS ?? 3);

async function timedGets(origin, token, count) {
  const times = [];
  for (let i = 0; i < count; i += 1) {
    const start = performance.now();
    const answer = await api(origin, '/api/users/me', { token });
    if (answer.status !== 200) throw new Error(`GET /api/users/me: ${answer.status}`);
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b);
}

// The service's resident memory now, in MB (0 when it cannot be read).
function residentMb(pid) {
  try {
    const match = /^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

// Times the probe's GETs while `signIn` runs in LOGINS loops at once; answers the figures with
// the service's largest resident memory meanwhile.
async function duringSignIns(service, probe, signIn) {
  let running = true;
  const counts = { 200: 0, 401: 0, 429: 0, 503: 0, other: 0 };
  let peak = residentMb(service.pid);
  const sampler = setInterval(() => {
    peak = Math.max(peak, residentMb(service.pid));
  }, 20);
  const began = performance.now();
  const loops = Array.from({ length: LOGINS }, async (_, i) => {
    while (running) {
      const answer = await signIn(i);
      counts[answer.status in counts ? answer.status : 'other'] += 1;
      // A client told to wait does not ask again at once.
      if (answer.status === 429 || answer.status === 503) await sleep(50);
    }
  });
  await sleep(300);
  const busy = await timedGets(service.origin, probe.accessToken, PROBES);
  running = false;
  await Promise.all(loops);
  clearInterval(sampler);
  return { busy, seconds: (performance.now() - began) / 1000, counts, peak };
}

function describeAnswers(counts, seconds) {
  return Object.entries(counts)
    .filter(([, n]) => n > 0)
    .map(([status, n]) => `${status}: ${(n / seconds).toFixed(1)}/s`)
    .join(', ');
}

async function loginsFigure(service) {
  const { origin } = service;
  const probe = await registerUser(origin);
  const signers = [];
  for (let i = 0; i < LOGINS; i += 1) signers.push(await registerUser(origin));
  await timedGets(origin, probe.accessToken, 20); // warm up
  const idle = await timedGets(origin, probe.accessToken, PROBES);
  const idleMb = residentMb(service.pid);
  console.log(
    `service GET /api/users/me idle (baseline): p50 ${ms(percentile(idle, 50))}, p99 ${ms(percentile(idle, 99))} over ${PROBES}; ` +
      `resident ${idleMb.toFixed(0)} MB`,
  );
  const own = await duringSignIns(service, probe, (i) =>
    api(origin, '/api/auth/login', {
      method: 'POST',
      body: { identifier: signers[i].user.username, password: signers[i].password },
    }),
  );
  console.log(
    `service GET /api/users/me during ${LOGINS} concurrent sign-ins: p50 ${ms(percentile(own.busy, 50))}, p99 ${ms(percentile(own.busy, 99))} ` +
      `(target p99 <= 20 ms; ${describeAnswers(own.counts, own.seconds)}); resident at most ${own.peak.toFixed(0)} MB`,
  );
  // One account guessed at from 20 clients: the throttle's case.
  const target = signers[0].user.username;
  const guesses = await duringSignIns(service, probe, () =>
    api(origin, '/api/auth/login', { method: 'POST', body: { identifier: target, password: 'wrong guess' } }),
  );
  console.log(
    `service GET /api/users/me during ${LOGINS} concurrent wrong-password sign-ins for one account: ` +
      `p50 ${ms(percentile(guesses.busy, 50))}, p99 ${ms(percentile(guesses.busy, 99))} ` +
      `(target p99 <= 50 ms; ${describeAnswers(guesses.counts, guesses.seconds)}); resident at most ${guesses.peak.toFixed(0)} MB`,
  );
}

async function postRate(origin, token, channelId) {
  // A few posts first so the audience and statements are warm, as on a running service.
  for (let i = 0; i < 5; i += 1)
    await api(origin, `/api/channels/${channelId}/messages`, { method: 'POST', token, body: { content: `warm ${i}` } });
  let posts = 0;
  const started = performance.now();
  const deadline = started + POST_SECONDS * 1000;
  while (performance.now() < deadline) {
    const sent = await api(origin, `/api/channels/${channelId}/messages`, {
      method: 'POST',
      token,
      body: { content: `post ${posts}` },
    });
    if (sent.status !== 201) throw new Error(`post: ${sent.status}`);
    posts += 1;
  }
  return posts / ((performance.now() - started) / 1000);
}

async function postsFigure(service) {
  const owner = await registerUser(service.origin);
  const rates = [];
  for (const size of SIZES) {
    const server = await createServer(service.origin, owner, `Size ${size}`);
    addMembers(service.dataDir, server.id, size - 1, `m${size}`);
    rates.push({ size, rate: await postRate(service.origin, owner.accessToken, server.channel) });
  }
  const base = rates[0];
  for (const { size, rate } of rates) {
    const target = size >= 10000 ? ' (target >= 0.3)' : size >= 1000 ? ' (target >= 0.5)' : '';
    console.log(
      `service posts/s with ${size} members: ${rate.toFixed(0)}/s` +
        (size === base.size
          ? ' (baseline)'
          : `, ${(rate / base.rate).toFixed(2)}x the ${base.size}-member rate${target}`),
    );
  }
}

// Offers posts at a fixed rate without waiting for answers; every client records when each
// post's marker arrives.
async function offer(origin, token, channelId, sockets, rate, seconds) {
  const sentAt = new Map();
  const latencies = [];
  let deliveries = 0;
  let firstArrival = 0;
  let lastArrival = 0;
  // The receivers share one process with 1,000 sockets: markers are found in the raw bytes
  // (a message may carry several records) rather than by decoding and matching each text.
  const marker = Buffer.from('"content":"bench ');
  const listeners = sockets.map((socket) => {
    const onMessage = (data) => {
      const now = performance.now();
      for (let at = data.indexOf(marker); at !== -1; at = data.indexOf(marker, at + marker.length)) {
        let index = 0;
        for (let i = at + marker.length; data[i] >= 0x30 && data[i] <= 0x39; i += 1)
          index = index * 10 + (data[i] - 0x30);
        const sent = sentAt.get(index);
        if (sent === undefined) continue;
        deliveries += 1;
        latencies.push(now - sent);
        if (firstArrival === 0) firstArrival = now;
        lastArrival = now;
      }
    };
    socket.on('message', onMessage);
    return [socket, onMessage];
  });
  const total = Math.round(rate * seconds);
  const answers = [];
  const started = performance.now();
  for (let i = 0; i < total; i += 1) {
    const due = started + (i * 1000) / rate;
    const wait = due - performance.now();
    if (wait > 0) await sleep(wait);
    sentAt.set(i, performance.now());
    answers.push(
      api(origin, `/api/channels/${channelId}/messages`, { method: 'POST', token, body: { content: `bench ${i}` } }),
    );
  }
  const accepted = (await Promise.all(answers)).filter((a) => a.status === 201).length;
  const expected = accepted * sockets.length;
  const give = performance.now() + 15000;
  while (deliveries < expected && performance.now() < give) await sleep(20);
  for (const [socket, onMessage] of listeners) socket.off('message', onMessage);
  latencies.sort((a, b) => a - b);
  return {
    total,
    accepted,
    deliveries,
    expected,
    // Over the window in which deliveries arrive: measured from the first post instead, the
    // delay of the first delivery would count as time the hub had nothing to send.
    perSecond: deliveries / ((lastArrival - firstArrival) / 1000),
    p50: percentile(latencies, 50),
    p99: percentile(latencies, 99),
  };
}

async function hubFigure(service) {
  const owner = await registerUser(service.origin);
  const server = await createServer(service.origin, owner, 'Fan-out');
  const ids = addMembers(service.dataDir, server.id, HUB_USERS, 'h');
  const key = accessKey(path.join(service.dataDir, 'secrets'));
  const sockets = [];
  try {
    const started = performance.now();
    for (let i = 0; i < ids.length; i += 50) {
      const batch = ids
        .slice(i, i + 50)
        .map((id, j) => connectHub(service.origin, tokenFor(key, id, `h${i + j}`), server.id, server.channel));
      sockets.push(...(await Promise.all(batch)));
    }
    console.log(`hub: ${sockets.length} users connected and joined in ${(performance.now() - started).toFixed(0)} ms`);
    // 200 posts/s goes beyond the target: how far the hub keeps up shows its headroom (the
    // receivers share one Node process, so this is a floor of the service's ceiling).
    for (const rate of [100, 20, 200]) {
      const r = await offer(service.origin, owner.accessToken, server.channel, sockets, rate, HUB_SECONDS);
      const offered = rate * sockets.length;
      console.log(
        `hub ${sockets.length} users x 1 connection, ${rate} posts/s offered for ${HUB_SECONDS} s: ` +
          `${r.accepted}/${r.total} posts accepted, ${r.deliveries}/${r.expected} delivered, ` +
          `${(r.perSecond / 1000).toFixed(1)}k deliveries/s (${(r.perSecond / offered).toFixed(2)}x the ${(offered / 1000).toFixed(0)}k/s offered), ` +
          `post-to-receipt p50 ${ms(r.p50)}, p99 ${ms(r.p99)}` +
          ({ 100: ' (target >= 100k/s, all accepted)', 20: ' (target p99 <= 100 ms)' }[rate] ??
            ' (headroom, no target)'),
      );
    }
  } finally {
    for (const socket of sockets) socket.terminate();
  }
}

const only = process.env.BENCH_ONLY; // "logins", "posts" or "hub"
for (const [name, figure] of [
  ['logins', loginsFigure],
  ['posts', postsFigure],
  ['hub', hubFigure],
]) {
  if (only && only !== name) continue;
  const service = await startService();
  try {
    await figure(service);
  } finally {
    await service.stop();
  }
}
