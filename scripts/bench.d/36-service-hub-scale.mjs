// The hub at community scale, each figure beside its baseline from the same run. Receivers are
// raw hub clients spread over several Node processes (one process cannot read 2,000 sockets fast
// enough to tell the service's ceiling from its own):
// 1. posts/s of one writer in a 1,000-member server with every member online and receiving,
//    against the same server with nobody online;
// 2. hub deliveries at 1,000 and 2,000 receivers, 100 posts/s offered: delivered share,
//    post-to-receipt latency and the cores the service used meanwhile;
// 3. a connect storm: 2,000 members connecting at once, time until every one has joined its
//    server and channel, and the service's memory with them all connected.
import { loadavg } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { api, registerUser } from '../../e2e/lib/accounts.mjs';
import { startService } from '../../e2e/lib/service.mjs';
import { accessKey, addMembers, createServer, ms, sleep, tokenFor } from './benchCommunity.mjs';
import { Crowd } from './hubCrowd.mjs';
import { treeUsage } from './processCpu.mjs';

const PROCESSES = Number(process.env.BENCH_RECEIVER_PROCESSES ?? 8);
const POST_SECONDS = Number(process.env.BENCH_POST_SECONDS ?? 4);
const HUB_SECONDS = Number(process.env.BENCH_HUB_SECONDS ?? 3);
const MEMBERS = Number(process.env.BENCH_MEMBERS ?? 1000);
const STORM = Number(process.env.BENCH_STORM_USERS ?? 2000);

const now = () => performance.timeOrigin + performance.now();
const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(' ');

const post = (origin, token, channel, content) =>
  api(origin, `/api/channels/${channel}/messages`, { method: 'POST', token, body: { content } });
// The content carries the sending time in microseconds of this machine's clock.
const stamped = (run) => `bench ${run} ${Math.round(now() * 1000)}`;

async function postsPerSecond(origin, token, channel, run) {
  for (let i = 0; i < 5; i += 1) await post(origin, token, channel, `warm ${i}`);
  let posts = 0;
  const started = performance.now();
  const deadline = started + POST_SECONDS * 1000;
  while (performance.now() < deadline) {
    const sent = await post(origin, token, channel, stamped(run));
    if (sent.status !== 201) throw new Error(`post: ${sent.status}`);
    posts += 1;
  }
  return { posts, rate: posts / ((performance.now() - started) / 1000) };
}

// Posts at a fixed rate without waiting for answers, then waits for the deliveries.
async function offer(service, token, server, crowd, rate, seconds, run) {
  await crowd.count(run);
  const total = Math.round(rate * seconds);
  const answers = [];
  const cpuBefore = treeUsage(service.pid).seconds;
  const started = performance.now();
  for (let i = 0; i < total; i += 1) {
    const wait = started + (i * 1000) / rate - performance.now();
    if (wait > 0) await sleep(wait);
    answers.push(post(service.origin, token, server.channel, stamped(run)));
  }
  const accepted = (await Promise.all(answers)).filter((a) => a.status === 201).length;
  const wall = (performance.now() - started) / 1000;
  const cores = (treeUsage(service.pid).seconds - cpuBefore) / wall;
  const expected = accepted * crowd.size;
  return { total, accepted, expected, cores, ...(await crowd.settle(run, expected)) };
}

function hubLine(receivers, rate, r, target) {
  return (
    `hub ${receivers} receivers over ${PROCESSES} processes, ${rate} posts/s offered for ${HUB_SECONDS} s: ` +
    `${r.accepted}/${r.total} posts accepted, ${r.deliveries}/${r.expected} delivered` +
    `${r.closed ? ` (${r.closed} receivers dropped)` : ''}, ${(r.perSecond / 1000).toFixed(1)}k deliveries/s, ` +
    `post-to-receipt p50 ${ms(r.p50)}, p99 ${ms(r.p99)}, service ${r.cores.toFixed(2)} cores${target}`
  );
}

const run = `r${process.pid}`;
console.log(`load average before: ${load()} (the machine's cores are shared)`);

// 1 and the 1,000-receiver fan-out: one server of 1,000 members.
{
  const service = await startService();
  const crowd = new Crowd(PROCESSES);
  try {
    const owner = await registerUser(service.origin);
    const server = await createServer(service.origin, owner, 'Thousand');
    const key = accessKey(path.join(service.dataDir, 'secrets'));
    const tokens = addMembers(service.dataDir, server.id, MEMBERS - 1, 'k').map((id, i) => tokenFor(key, id, `k${i}`));
    const alone = await postsPerSecond(service.origin, owner.accessToken, server.channel, `${run}-alone`);
    // With the owner's own connection, every member is online.
    const connectMs = await crowd.connect(service.origin, [...tokens, owner.accessToken], server);
    await crowd.count(`${run}-online`);
    const online = await postsPerSecond(service.origin, owner.accessToken, server.channel, `${run}-online`);
    const received = await crowd.settle(`${run}-online`, online.posts * crowd.size);
    console.log(
      `service posts/s of one writer, ${MEMBERS}-member server, nobody online (baseline): ${alone.rate.toFixed(0)}/s`,
    );
    console.log(
      `service posts/s of one writer, ${MEMBERS}-member server, all ${crowd.size} online and receiving: ${online.rate.toFixed(0)}/s, ` +
        `${(online.rate / alone.rate).toFixed(2)}x the baseline (target >= 0.25x); ` +
        `${received.deliveries}/${online.posts * crowd.size} delivered${received.closed ? `, ${received.closed} receivers dropped` : ''} ` +
        `(members connected and joined in ${connectMs.toFixed(0)} ms)`,
    );
    const r = await offer(service, owner.accessToken, server, crowd, 100, HUB_SECONDS, `${run}-first`);
    console.log(hubLine(crowd.size, 100, r, ' (baseline for 2,000)'));
  } finally {
    await crowd.close();
    await service.stop();
  }
}

// The connect storm and the 2,000-receiver fan-out: a fresh service, every member at once.
{
  const service = await startService();
  const crowd = new Crowd(PROCESSES);
  try {
    const owner = await registerUser(service.origin);
    const server = await createServer(service.origin, owner, 'Storm');
    const key = accessKey(path.join(service.dataDir, 'secrets'));
    const tokens = addMembers(service.dataDir, server.id, STORM, 's').map((id, i) => tokenFor(key, id, `s${i}`));
    const idle = treeUsage(service.pid).memoryBytes;
    const stormMs = await crowd.connect(service.origin, tokens, server);
    await sleep(500);
    const memory = treeUsage(service.pid).memoryBytes;
    console.log(
      `hub connect storm: ${crowd.size} members connecting at once, all connected and joined in ${stormMs.toFixed(0)} ms (target <= 3000 ms)`,
    );
    console.log(
      `service memory (PSS) with ${crowd.size} hub connections: ${(memory / 1e6).toFixed(1)} MB, ` +
        `idle before (baseline) ${(idle / 1e6).toFixed(1)} MB (target < 100 MB)`,
    );
    const r = await offer(service, owner.accessToken, server, crowd, 100, HUB_SECONDS, `${run}-second`);
    console.log(hubLine(crowd.size, 100, r, ' (target: all delivered, p99 <= 150 ms, > 1.5 cores)'));
  } finally {
    await crowd.close();
    await service.stop();
  }
}
console.log(`load average after: ${load()}`);
