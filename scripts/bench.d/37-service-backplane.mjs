// Hub deliveries/s at saturation with two service nodes on a Redis backplane against one node
// alone, in the same run on the same PostgreSQL server. The receivers are members online over
// several client processes (hubReceivers.mjs), split evenly over the nodes; the writers post as
// fast as the service answers from several processes too (hubWriters.mjs), split over the nodes.
// The baseline is one node without a backplane, as a single node runs; one node on the backplane
// shows what Redis itself costs. Each node is a machine of its own: pinned to its own cores, the
// same count for every node, with PostgreSQL, Redis, the writers and the receivers on the rest,
// so the nodes run out before the load does (see corePlan).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import path from 'node:path';

import { registerUser } from '../../e2e/lib/accounts.mjs';
import { startNodes } from '../../e2e/lib/nodes.mjs';
import { postgresMissing, startPostgres } from '../../e2e/lib/postgres.mjs';
import { redisMissing, startRedis } from '../../e2e/lib/redis.mjs';
import { startService } from '../../e2e/lib/service.mjs';
import { accessKey, addMembers, createServer, ms, postgresql, tokenFor } from './benchCommunity.mjs';
import { Crowd } from './hubCrowd.mjs';
import { Flood } from './hubFlood.mjs';
import { threadSeconds, treeUsage } from './processCpu.mjs';

const PROCESSES = Number(process.env.BENCH_RECEIVER_PROCESSES ?? 12);
const MEMBERS = Number(process.env.BENCH_MEMBERS ?? 2000);
const WRITERS = Number(process.env.BENCH_WRITERS ?? 16);
const WRITER_PROCESSES = Number(process.env.BENCH_WRITER_PROCESSES ?? 4);
const SECONDS = Number(process.env.BENCH_SECONDS ?? 4);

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

// The cores this process may use (Cpus_allowed_list: "0-7,9,12-14").
function allowedCores() {
  const list = /^Cpus_allowed_list:\s*(\S+)/m.exec(readFileSync('/proc/self/status', 'utf8'))?.[1];
  if (!list) return Array.from({ length: availableParallelism() }, (_, i) => i);
  return list.split(',').flatMap((range) => {
    const [from, to = from] = range.split('-').map(Number);
    return Array.from({ length: to - from + 1 }, (_, i) => from + i);
  });
}

// Each node gets a fifth of the cores (BENCH_NODE_CPUS to choose): at 15 cores, two nodes of 3
// saturate with the receivers and writers well below their ceiling on the other 9 (two nodes of
// 2 run as fast; of 4, a tenth faster). Below two nodes of one core plus four cores of load,
// nothing is pinned.
function corePlan() {
  const cores = allowedCores();
  const perNode = Number(process.env.BENCH_NODE_CPUS ?? Math.floor(cores.length / 5));
  if (perNode < 1 || cores.length - 2 * perNode < 4) return { cores, perNode: 0 };
  const nodes = [0, 1].map((i) => cores.slice(i * perNode, (i + 1) * perNode).join(','));
  return { cores, perNode, nodes, load: cores.slice(2 * perNode).join(',') };
}

const seconds = (pids) => pids.map((pid) => treeUsage(pid).seconds);
// Cores each process kept busy since `before`, over `wall` seconds.
const busy = (pids, before, wall) => seconds(pids).map((s, i) => (s - before[i]) / wall);
// The busiest thread of each process since `before` (threadSeconds maps), in cores: a node's
// service thread near 1.0 is its ceiling whatever cores it has.
const busiestThread = (pids, before, wall) =>
  pids.map((pid, i) => {
    let most = 0;
    for (const [tid, s] of threadSeconds(pid)) most = Math.max(most, s - (before[i].get(tid) ?? 0));
    return most / wall;
  });
const sum = (values) => values.reduce((total, v) => total + v, 0);

async function measure(label, origins, pids, dataDir, secretsDir, database, run) {
  const owner = await registerUser(origins[0]);
  const server = await createServer(origins[0], owner, label);
  const key = accessKey(secretsDir);
  const tokens = addMembers(dataDir, server.id, MEMBERS - 1, `${run}m`, database).map((id, i) =>
    tokenFor(key, id, `${run}m${i}`),
  );
  const crowd = new Crowd(PROCESSES);
  const flood = new Flood(WRITER_PROCESSES);
  try {
    await crowd.connect(origins, [...tokens, owner.accessToken], server);
    // Subscriptions settle, and a warm-up post shows everyone is reached.
    await new Promise((resolve) => setTimeout(resolve, 500));
    await crowd.count(run);
    const groups = { service: pids, receivers: crowd.pids, writers: flood.pids };
    const before = Object.fromEntries(Object.entries(groups).map(([name, list]) => [name, seconds(list)]));
    const threadsBefore = pids.map(threadSeconds);
    const posted = await flood.flood({
      origins,
      token: owner.accessToken,
      channel: server.channel,
      run,
      loops: WRITERS,
      seconds: SECONDS,
    });
    const cpu = Object.fromEntries(
      Object.entries(groups).map(([name, list]) => [name, busy(list, before[name], posted.seconds)]),
    );
    const thread = busiestThread(pids, threadsBefore, posted.seconds);
    const received = await crowd.settle(run, posted.accepted * crowd.size);
    return {
      ...posted,
      ...received,
      receivers: crowd.size,
      cores: cpu.service,
      thread,
      cpu,
      expected: posted.accepted * crowd.size,
    };
  } finally {
    await Promise.all([crowd.close(), flood.close()]);
  }
}

// A Node process reads on one thread: one near 1.0 core is a ceiling of its own.
const spread = (label, cores) =>
  `${label} ${sum(cores).toFixed(1)} cores over ${cores.length} processes (busiest ${Math.max(...cores).toFixed(2)})`;

function line(label, r) {
  return (
    `${label}: ${(r.perSecond / 1000).toFixed(1)}k deliveries/s; ${r.accepted} posts in ${r.seconds.toFixed(1)} s ` +
    `(${(r.accepted / r.seconds).toFixed(0)}/s${r.refused ? `, ${r.refused} refused` : ''}) to ${r.receivers} receivers, ` +
    `${r.deliveries}/${r.expected} delivered${r.closed ? ` (${r.closed} receivers dropped)` : ''}; ` +
    `post-to-receipt p50 ${ms(r.p50)}, p99 ${ms(r.p99)}; service cores ${r.cores.map((c) => c.toFixed(2)).join(' + ')}` +
    `${plan.perNode ? ` (of ${plan.perNode} each)` : ''}, busiest thread ${r.thread.map((c) => c.toFixed(2)).join(' + ')}; ${spread('receivers', r.cpu.receivers)}; ` +
    `${spread('writers', r.cpu.writers)}; ${(r.deliveries / r.messages).toFixed(2)} posts per socket message`
  );
}

const missing = postgresMissing() ?? redisMissing();
if (missing) {
  console.log(`backplane bench skipped: ${missing}`);
  process.exit(0);
}
console.log(`load average before: ${load()} (the machine's cores are shared)`);
const plan = corePlan();
if (plan.perNode) {
  // PostgreSQL, Redis, the receivers and the writers start from here, so they inherit it.
  execFileSync('taskset', ['-a', '-p', '-c', plan.load, String(process.pid)], { stdio: 'ignore' });
  console.log(
    `${plan.cores.length} cores: each node pinned to ${plan.perNode} (${plan.nodes.join(' and ')}); ` +
      `PostgreSQL, Redis, ${WRITER_PROCESSES} writer and ${PROCESSES} receiver processes on ${plan.load}`,
  );
} else {
  console.log(`${plan.cores.length} cores: too few for two pinned nodes beside the load; nothing pinned`);
}
const nodeCpus = plan.nodes ?? [];
const postgres = await startPostgres();
const redis = await startRedis();
try {
  const run = `r${process.pid}`;
  let one;
  {
    const database = freshDatabase(postgres);
    const service = await startService({ database, cpus: nodeCpus[0] });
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
    const cluster = await startNodes({ count: 1, database, backplane: redis.url, cpus: nodeCpus });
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
    const cluster = await startNodes({ database, backplane: redis.url, cpus: nodeCpus });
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
