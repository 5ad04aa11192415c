// Three figures of the service under load, each with its baseline from the same run:
// 1. GET /api/users/me while 20 clients sign in back to back, against the same GET idle;
// 2. posts per second by one writer in servers of 3, 1,000 and 10,000 members, as ratios to 3;
// 3. hub deliveries to 1,000 users with one connection each, at 100 and at 20 posts per second
//    offered, with delivery latency from sending the post to its receipt, then at 200 for headroom.
// Members are written straight into the service's database (hashing 10,000 passwords through
// the API would take minutes); their access tokens are signed with the data directory's key.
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

async function loginsFigure(origin) {
  const probe = await registerUser(origin);
  const signers = [];
  for (let i = 0; i < LOGINS; i += 1) signers.push(await registerUser(origin));
  await timedGets(origin, probe.accessToken, 20); // warm up
  const idle = await timedGets(origin, probe.accessToken, PROBES);
  let running = true;
  let logins = 0;
  let refused = 0;
  let lastAnswered = 0;
  // Sign-ins are counted over the window in which they run: from the first sent to the last
  // answered, including those still hashing when the probes end.
  const signingStarted = performance.now();
  const loops = signers.map(async (user) => {
    while (running) {
      const answer = await api(origin, '/api/auth/login', { method: 'POST', body: { identifier: user.user.username, password: user.password } });
      if (answer.status === 200) logins += 1;
      else refused += 1;
      lastAnswered = performance.now();
    }
  });
  await sleep(300);
  const busy = await timedGets(origin, probe.accessToken, PROBES);
  running = false;
  await Promise.all(loops);
  const seconds = (lastAnswered - signingStarted) / 1000;
  console.log(`service GET /api/users/me idle (baseline): p50 ${ms(percentile(idle, 50))}, p99 ${ms(percentile(idle, 99))} over ${PROBES}`);
  console.log(
    `service GET /api/users/me during ${LOGINS} concurrent sign-ins: p50 ${ms(percentile(busy, 50))}, p99 ${ms(percentile(busy, 99))} ` +
      `(target p99 <= 20 ms; ${(logins / seconds).toFixed(1)} sign-ins/s${refused ? `, ${refused} refused` : ''})`,
  );
}

async function postRate(origin, token, channelId) {
  // A few posts first so the audience and statements are warm, as on a running service.
  for (let i = 0; i < 5; i += 1) await api(origin, `/api/channels/${channelId}/messages`, { method: 'POST', token, body: { content: `warm ${i}` } });
  let posts = 0;
  const started = performance.now();
  const deadline = started + POST_SECONDS * 1000;
  while (performance.now() < deadline) {
    const sent = await api(origin, `/api/channels/${channelId}/messages`, { method: 'POST', token, body: { content: `post ${posts}` } });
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
        (size === base.size ? ' (baseline)' : `, ${(rate / base.rate).toFixed(2)}x the ${base.size}-member rate${target}`),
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
        for (let i = at + marker.length; data[i] >= 0x30 && data[i] <= 0x39; i += 1) index = index * 10 + (data[i] - 0x30);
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
    answers.push(api(origin, `/api/channels/${channelId}/messages`, { method: 'POST', token, body: { content: `bench ${i}` } }));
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
  const key = accessKey(service.dataDir);
  const sockets = [];
  try {
    const started = performance.now();
    for (let i = 0; i < ids.length; i += 50) {
      const batch = ids.slice(i, i + 50).map((id, j) => connectHub(service.origin, tokenFor(key, id, `h${i + j}`), server.id, server.channel));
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
          ({ 100: ' (target >= 100k/s, all accepted)', 20: ' (target p99 <= 100 ms)' }[rate] ?? ' (headroom, no target)'),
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
    await figure(name === 'logins' ? service.origin : service);
  } finally {
    await service.stop();
  }
}
