// Drives wrk against a freshly started service on loopback; bounded in time and rate.
import { spawnSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { registerUser } from '../../e2e/lib/accounts.mjs';
import { startService } from '../../e2e/lib/service.mjs';

const rate = Number(process.env.BENCH_RATE ?? 500); // requests per second
const seconds = Number(process.env.BENCH_SECONDS ?? 10);

function wrkLatency(url, luaScript) {
  // wrk's --latency prints percentiles; we read them with a small Lua done() hook instead.
  const result = spawnSync('wrk', ['-t1', '-c8', `-d${seconds}s`, '-s', luaScript, url], {
    encoding: 'utf8',
    timeout: (seconds + 20) * 1000,
  });
  if (result.status !== 0) throw new Error(`wrk failed: ${result.stderr}`);
  const line = result.stdout.split('\n').find((l) => l.startsWith('FIGURES '));
  if (!line) throw new Error(`wrk printed no figures:\n${result.stdout}`);
  return JSON.parse(line.slice('FIGURES '.length));
}

function script({ method, token, body, path: requestPath }) {
  // wrk has no fixed-rate mode; a per-connection delay keeps the total near the target rate.
  const delayMs = Math.max(1, Math.round((8 * 1000) / rate));
  return `
wrk.method = "${method}"
wrk.path = "${requestPath}"
wrk.headers["Authorization"] = "Bearer ${token}"
wrk.headers["Content-Type"] = "application/json"
${body ? `wrk.body = ${JSON.stringify(body)}` : ''}
function delay() return ${delayMs} end
function done(summary, latency, requests)
  io.write(string.format('FIGURES {"requests":%d,"errors":%d,"p50":%.3f,"p99":%.3f,"seconds":%.2f}\\n',
    summary.requests, summary.errors.status + summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, summary.duration / 1e6))
end
`;
}

const service = await startService();
const workDir = await mkdtemp(path.join(tmpdir(), 'murmika-bench-'));
try {
  const user = await registerUser(service.origin);
  const cases = [
    { label: 'GET /api/users/me', method: 'GET', path: '/api/users/me' },
    { label: 'POST /hubs/chat/negotiate', method: 'POST', path: '/hubs/chat/negotiate?negotiateVersion=1' },
    {
      label: 'PUT /api/users/{id}/note',
      method: 'PUT',
      path: `/api/users/${user.user.id}/note`,
      body: JSON.stringify({ content: 'bench note' }),
    },
  ];
  for (const c of cases) {
    const file = path.join(workDir, 'script.lua');
    await writeFile(file, script({ ...c, token: user.accessToken }));
    const figures = wrkLatency(service.origin, file);
    const achieved = figures.requests / figures.seconds;
    console.log(
      `service ${c.label}: p50 ${figures.p50.toFixed(2)} ms, p99 ${figures.p99.toFixed(2)} ms ` +
        `at ${achieved.toFixed(0)} req/s (target ${rate}), ${figures.errors} errors`,
    );
  }
} finally {
  await service.stop();
  await rm(workDir, { recursive: true, force: true });
}
