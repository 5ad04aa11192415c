// Drives wrk against the voice join route of a freshly started service; bounded in time and rate.
import { spawnSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { api } from '../../e2e/lib/accounts.mjs';
import { demoVoiceChannel } from '../../e2e/lib/demoCommunity.mjs';
import { startVoiceService } from '../../e2e/lib/media.mjs';

const rate = Number(process.env.BENCH_RATE ?? 300); // requests per second
const seconds = Number(process.env.BENCH_SECONDS ?? 10);

const stack = await startVoiceService({ demo: true });
const workDir = await mkdtemp(path.join(tmpdir(), 'murmika-bench-'));
try {
  const login = await api(stack.service.origin, '/api/auth/login', {
    method: 'POST',
    body: { identifier: 'ayse', password: 'murmika-demo' },
  });
  const token = login.body.accessToken;
  const { channelId } = await demoVoiceChannel(stack.service.origin, token);

  // wrk has no fixed-rate mode; a per-connection delay keeps the total near the target rate.
  const delayMs = Math.max(1, Math.round((8 * 1000) / rate));
  const script = path.join(workDir, 'join.lua');
  await writeFile(
    script,
    `
wrk.method = "POST"
wrk.path = "/api/channels/${channelId}/voice/join"
wrk.headers["Authorization"] = "Bearer ${token}"
function delay() return ${delayMs} end
function done(summary, latency, requests)
  io.write(string.format('FIGURES {"requests":%d,"errors":%d,"p50":%.3f,"p99":%.3f,"seconds":%.2f}\\n',
    summary.requests, summary.errors.status + summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, summary.duration / 1e6))
end
`,
  );
  const result = spawnSync('wrk', ['-t1', '-c8', `-d${seconds}s`, '-s', script, stack.service.origin], {
    encoding: 'utf8',
    timeout: (seconds + 20) * 1000,
  });
  if (result.status !== 0) throw new Error(`wrk failed: ${result.stderr}`);
  const line = result.stdout.split('\n').find((l) => l.startsWith('FIGURES '));
  if (!line) throw new Error(`wrk printed no figures:\n${result.stdout}`);
  const figures = JSON.parse(line.slice('FIGURES '.length));
  console.log(
    `service POST /api/channels/{id}/voice/join: p50 ${figures.p50.toFixed(2)} ms, p99 ${figures.p99.toFixed(2)} ms ` +
      `at ${(figures.requests / figures.seconds).toFixed(0)} req/s (target ${rate}), ${figures.errors} errors`,
  );
} finally {
  await rm(workDir, { recursive: true, force: true });
  await stack.stop();
}
