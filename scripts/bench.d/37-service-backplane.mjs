// Hub deliveries/s at saturation with two service nodes on a Redis backplane against one node
// alone, in the same run on the same PostgreSQL server. The receivers are members online over
// several client processes (hubReceivers.mjs), split evenly over the nodes; the writers post as
// fast as the service answers, split over the nodes too. The baseline is one node without a
// backplane, as a single node runs; one node on the backplane shows what Redis itself costs.
import { loadavg } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { api, registerUser } from '../../e2e/lib/accounts.mjs';
import { startNodes } from '../../e2e/lib/nodes.mjs';
import { postgresMissing, startPostgres } from '../../e2e/lib/postgres.mjs';
import { redisMissing, startRedis } from '../../e2e/lib/redis.mjs';
import { startService } from '../../e2e/lib/service.mjs';
import { accessKey, addMembers, createServer, ms, postgresql, tokenFor } from './benchCommunity.mjs';
import { Crowd } from './hubCrowd.mjs';
import { treeUsage } from './processCpu.mjs';

const PROCESSES = Number(process.env.BENCH_RECEIVER_PROCESSES ?? 12);
const MEMBERS = Number(process.env.BENCH_MEMBERS ?? 2000);
const WRITERS = Number(process.env.BENCH_WRITERS ?? 16);
const SECONDS = Number(process.env.BENCH_SECONDS ?? 4);

const now = () => performance.timeOrigin + performance.now();
const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(' ');
// A database whose commits do not wait for the disk: the bench is about the nodes, and a commit
// waiting for a shared machine's disk would make every figure the disk's.
function freshDatabase(postgres) {
  const url = postgres.createDatabase();
  postgresql(url, `ALTER DATABASE ${new URL(url).pathname.slice(1)} SET synchronous_commit TO off;`);
  return url;
}

const stamped = (run) => `bench ${run} ${Math.round(now() * 1000)}`;

// WRITERS loops, each posting through node i % nodes and waiting for its answer.
async function flood(origins, token, channel, run) {
  let accepted = 0;
  let refused = 0;
  const deadline = performance.now() + SECONDS * 1000;
  const writer = async (origin) => {
    while (performance.now() < deadline) {
      const sent = await api(origin, `/api/channels/${channel}/messages`, {
        method: 'POST',
        token,
        body: { content: stamped(run) },
      });
      if (sent.status === 201) accepted += 1;
      else refused += 1;
    }
  };
  const started = performance.now();
  await Promise.all(Array.from({ length: WRITERS }, (_, i) => writer(origins[i % origins.length])));
  return { accepted, refused, seconds: (performance.now() - started) / 1000 };
}

async function measure(label, origins, pids, dataDir, secretsDir, database, run) {
  const owner = await registerUser(origins[0]);
  const server = await createServer(origins[0], owner, label);
  const key = accessKey(secretsDir);
  const tokens = addMembers(dataDir, server.id, MEMBERS - 1, `${run}m`, database).map((id, i) =>
    tokenFor(key, id, `${run}m${i}`),
  );
  const crowd = new Crowd(PROCESSES);
  try {
    await crowd.connect(origins, [...tokens, owner.accessToken], server);
    // Subscriptions settle, and a warm-up post shows everyone is reached.
    await new Promise((resolve) => setTimeout(resolve, 500));
    await crowd.count(run);
    const cpuBefore = pids.map((pid) => treeUsage(pid).seconds);
    const posted = await flood(origins, owner.accessToken, server.channel, run);
    const cores = pids.map((pid, i) => (treeUsage(pid).seconds - cpuBefore[i]) / posted.seconds);
    const received = await crowd.settle(run, posted.accepted * crowd.size);
    return { ...posted, ...received, receivers: crowd.size, cores, expected: posted.accepted * crowd.size };
  } finally {
    await crowd.close();
  }
}

function line(label, r) {
  return (
    `${label}: ${(r.perSecond / 1000).toFixed(1)}k deliveries/s; ${r.accepted} posts in ${r.seconds.toFixed(1)} s ` +
    `(${(r.accepted / r.seconds).toFixed(0)}/s${r.refused ? `, ${r.refused} refused` : ''}) to ${r.receivers} receivers, ` +
    `${r.deliveries}/${r.expected} delivered${r.closed ? ` (${r.closed} receivers dropped)` : ''}; ` +
    `post-to-receipt p50 ${ms(r.p50)}, p99 ${ms(r.p99)}; service cores ${r.cores.map((c) => c.toFixed(2)).join(' + ')}`
  );
}

const missing = postgresMissing() ?? redisMissing();
if (missing) {
  console.log(`backplane bench skipped: ${missing}`);
  process.exit(0);
}
console.log(`load average before: ${load()} (the machine's cores are shared)`);
const postgres = await startPostgres();
const redis = await startRedis();
try {
  const run = `r${process.pid}`;
  let one;
  {
    const database = freshDatabase(postgres);
    const service = await startService({ database });
    try {
      one = await measure(
        'One',
        [service.origin],
        [service.pid],
        service.dataDir,
        path.join(service.dataDir, 'secrets'),
        database,
        `${run}a`,
      );
    } finally {
      await service.stop();
    }
  }
  console.log(line(`one node, ${WRITERS} writers (baseline)`, one));
  // The backplane's own cost, and whether one node alone was held back by something else.
  let alone;
  {
    const database = freshDatabase(postgres);
    const cluster = await startNodes({ count: 1, database, backplane: redis.url });
    try {
      const [node] = cluster.nodes;
      alone = await measure('Alone', [node.origin], [node.pid], node.dataDir, cluster.secretsDir, database, `${run}c`);
    } finally {
      await cluster.stop();
    }
  }
  console.log(
    `${line(`one node on the Redis backplane, ${WRITERS} writers`, alone)}; ` +
      `${(alone.perSecond / one.perSecond).toFixed(2)}x one node without it`,
  );
  let two;
  {
    const database = freshDatabase(postgres);
    const cluster = await startNodes({ database, backplane: redis.url });
    try {
      const origins = cluster.nodes.map((node) => node.origin);
      const pids = cluster.nodes.map((node) => node.pid);
      two = await measure('Two', origins, pids, cluster.nodes[0].dataDir, cluster.secretsDir, database, `${run}b`);
    } finally {
      await cluster.stop();
    }
  }
  console.log(
    `${line(`two nodes on the Redis backplane, ${WRITERS} writers`, two)}; ` +
      `${(two.perSecond / one.perSecond).toFixed(2)}x one node (target >= 1.6x), ` +
      `${(two.perSecond / alone.perSecond).toFixed(2)}x one node on the backplane`,
  );
} finally {
  await redis.stop();
  await postgres.stop();
}
console.log(`load average after: ${load()}`);
