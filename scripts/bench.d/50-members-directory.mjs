// Seeds 10,000 members straight into a service's database (registering them one by one would
// measure password hashing), then measures the directory at the service with wrk, and in Chromium
// the member panel's first rows and its frame rate while scrolling through the pages. Bounded in time; everything stays on loopback.
import { spawnSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { api, registerUser } from '../../e2e/lib/accounts.mjs';
import { startService } from '../../e2e/lib/service.mjs';
import { clientDist, openSignedIn } from '../../e2e/lib/session.mjs';

const MEMBERS = Number(process.env.BENCH_MEMBERS ?? 10000);
const seconds = Number(process.env.BENCH_SECONDS ?? 5);
const rate = Number(process.env.BENCH_RATE ?? 200);
const scrollSeconds = Number(process.env.BENCH_SCROLL_SECONDS ?? 15);
// About 2,400 px a second: faster than a hand on a wheel, so the panel keeps asking for pages.
const scrollPxPerFrame = Number(process.env.BENCH_SCROLL_STEP ?? 40);

function seedSql(serverId) {
  const now = new Date().toISOString();
  // Ids and names are generated here, never taken from outside.
  return `BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${MEMBERS})
INSERT INTO users(id, username, email, display_name, created_at, presence)
  SELECT printf('bench-%05d', i), printf('bench%05d', i), printf('bench%05d@example.test', i),
         printf('Member %05d', (i * 7919) % ${MEMBERS}), '${now}',
         CASE WHEN i % 3 = 0 THEN 'online' ELSE 'offline' END FROM n;
INSERT INTO server_members(server_id, user_id, joined_at)
  SELECT '${serverId}', id, '${now}' FROM users WHERE id LIKE 'bench-%';
COMMIT;`;
}

function wrk(url, luaScript) {
  const result = spawnSync('wrk', ['-t1', '-c4', `-d${seconds}s`, '-s', luaScript, url], {
    encoding: 'utf8',
    timeout: (seconds + 20) * 1000,
  });
  if (result.status !== 0) throw new Error(`wrk failed: ${result.stderr}`);
  const line = result.stdout.split('\n').find((l) => l.startsWith('FIGURES '));
  if (!line) throw new Error(`wrk printed no figures:\n${result.stdout}`);
  return JSON.parse(line.slice('FIGURES '.length));
}

function luaFor(requestPath, token) {
  const delayMs = Math.max(1, Math.round((4 * 1000) / rate));
  return `
wrk.method = "GET"
wrk.path = "${requestPath}"
wrk.headers["Authorization"] = "Bearer ${token}"
function delay() return ${delayMs} end
function done(summary, latency, requests)
  io.write(string.format('FIGURES {"requests":%d,"errors":%d,"p50":%.3f,"p99":%.3f,"seconds":%.2f}\\n',
    summary.requests, summary.errors.status + summary.errors.connect + summary.errors.read + summary.errors.timeout,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, summary.duration / 1e6))
end
`;
}

const dataDir = await mkdtemp(path.join(tmpdir(), 'murmika-bench-members-'));
const workDir = await mkdtemp(path.join(tmpdir(), 'murmika-bench-'));
let service = await startService({ dataDir, staticDir: clientDist });
try {
  const owner = await registerUser(service.origin, { displayName: 'Bench Owner' });
  const created = await api(service.origin, '/api/servers', {
    method: 'POST',
    token: owner.accessToken,
    body: { name: 'Ten Thousand' },
  });
  const serverId = created.body.id;
  await service.stop();
  const seeded = spawnSync('sqlite3', [path.join(dataDir, 'murmika.db')], {
    input: seedSql(serverId),
    encoding: 'utf8',
  });
  if (seeded.status !== 0) throw new Error(`seeding failed: ${seeded.stderr}`);
  service = await startService({ dataDir, staticDir: clientDist });

  const directory = `/api/servers/${serverId}/members/directory`;
  const first = await api(service.origin, directory, { token: owner.accessToken });
  let cursor = first.body.nextCursor;
  for (let page = 0; page < 40 && cursor; page += 1) {
    cursor = (
      await api(service.origin, `${directory}?cursor=${encodeURIComponent(cursor)}`, { token: owner.accessToken })
    ).body.nextCursor;
  }
  const cases = [
    { label: 'first page', path: `${directory}?limit=120` },
    { label: 'page 41 (cursor)', path: `${directory}?limit=120&cursor=${encodeURIComponent(cursor)}` },
  ];
  for (const c of cases) {
    const file = path.join(workDir, 'script.lua');
    await writeFile(file, luaFor(c.path, owner.accessToken));
    const f = wrk(service.origin, file);
    console.log(
      `members directory ${c.label} of ${MEMBERS}: p50 ${f.p50.toFixed(2)} ms, p99 ${f.p99.toFixed(2)} ms at ${(f.requests / f.seconds).toFixed(0)} req/s, ${f.errors} errors`,
    );
  }

  const client = await openSignedIn(service.origin, owner);
  try {
    // The owner's only server is the one the workspace opens at start: time a fresh load of the
    // document until its member rows are drawn.
    const started = Date.now();
    await client.page.reload();
    await client.page.locator('.member-panel [data-testid^="member-"]').first().waitFor({ timeout: 30000 });
    console.log(`member panel first rows after loading the app on a server of ${MEMBERS}: ${Date.now() - started} ms`);
    const drawn = await client.page.locator('.member-panel [data-testid^="member-"]').count();
    console.log(`member panel rows mounted: ${drawn}`);

    // Scrolling through the pages: the panel is scrolled a fixed step on every display frame
    // while it draws further windows and fetches further directory pages; every frame's length
    // is recorded inside the page.
    let pagesFetched = 0;
    client.page.on('request', (request) => {
      if (request.url().includes('/members/directory')) pagesFetched += 1;
    });
    const scroll = await client.page.evaluate(
      ({ seconds, step }) =>
        new Promise((resolve) => {
          const panel = document.querySelector('.member-panel');
          const frames = [];
          const start = performance.now();
          let last = start;
          const tick = (now) => {
            frames.push(now - last);
            last = now;
            panel.scrollTop += step;
            if (now - start < seconds * 1000) {
              requestAnimationFrame(tick);
              return;
            }
            const indexes = [...panel.querySelectorAll('.member-panel__row')].map((row) => Number(row.dataset.index));
            resolve({
              frames: frames.slice(1),
              elapsed: now - start,
              deepestRow: Math.max(...indexes),
              mounted: indexes.length,
            });
          };
          requestAnimationFrame(tick);
        }),
      { seconds: scrollSeconds, step: scrollPxPerFrame },
    );
    const sorted = [...scroll.frames].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    const fps = scroll.frames.length / (scroll.frames.reduce((sum, f) => sum + f, 0) / 1000);
    console.log(
      `member panel scrolling for ${scrollSeconds} s at ${scrollPxPerFrame} px a frame: ${fps.toFixed(1)} fps, ` +
        `frame p50 ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, worst ${sorted.at(-1).toFixed(1)} ms; ` +
        `reached row ${scroll.deepestRow} with ${scroll.mounted} rows mounted, ${pagesFetched} directory pages fetched meanwhile`,
    );
  } finally {
    await client.close();
  }
} finally {
  await service.stop();
  await rm(workDir, { recursive: true, force: true });
  await rm(dataDir, { recursive: true, force: true });
}
