// Posts and history reads through the HTTP API, on SQLite and then on PostgreSQL; bounded in
// count. One client at a time, so the figures are the database's cost per request.
import { api, registerUser } from '../../e2e/lib/accounts.mjs';
import { postgresMissing, startPostgres } from '../../e2e/lib/postgres.mjs';
import { startService } from '../../e2e/lib/service.mjs';

const posts = Number(process.env.BENCH_POSTS ?? 2000);
const reads = Number(process.env.BENCH_READS ?? 500);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function measure(label, database) {
  const service = await startService({ database });
  try {
    const owner = await registerUser(service.origin);
    const created = await api(service.origin, '/api/servers', {
      method: 'POST',
      token: owner.accessToken,
      body: { name: 'Bench' },
    });
    if (created.status !== 201) throw new Error(`create server: ${created.status} ${JSON.stringify(created.body)}`);
    const channels = await api(service.origin, `/api/servers/${created.body.id}/channels`, {
      token: owner.accessToken,
    });
    const general = channels.body.find((c) => c.type === 'text');
    const path = `/api/channels/${general.id}/messages`;
    const started = performance.now();
    for (let i = 0; i < posts; i += 1) {
      const sent = await api(service.origin, path, {
        method: 'POST',
        token: owner.accessToken,
        body: { content: `message ${i}`, nonce: `n${i}` },
      });
      if (sent.status !== 201) throw new Error(`post: ${sent.status} ${JSON.stringify(sent.body)}`);
    }
    const postSeconds = (performance.now() - started) / 1000;
    const latencies = [];
    for (let i = 0; i < reads; i += 1) {
      const at = performance.now();
      const page = await api(service.origin, `${path}?limit=50`, { token: owner.accessToken });
      if (page.status !== 200 || page.body.messages.length !== 50) throw new Error(`history: ${page.status}`);
      latencies.push(performance.now() - at);
    }
    latencies.sort((a, b) => a - b);
    console.log(
      `service on ${label}: ${(posts / postSeconds).toFixed(0)} posts/s (${posts} posts, one client); ` +
        `history page of 50 p50 ${percentile(latencies, 50).toFixed(2)} ms, p99 ${percentile(latencies, 99).toFixed(2)} ms`,
    );
  } finally {
    await service.stop();
  }
}

await measure('SQLite', undefined);
const missing = postgresMissing();
if (missing) {
  console.log(`service on PostgreSQL: skipped, ${missing}`);
} else {
  const postgres = await startPostgres();
  try {
    await measure('PostgreSQL', postgres.createDatabase());
  } finally {
    await postgres.stop();
  }
}
