// The message window under load, in Chromium against the local service:
//  1. a channel with 10,000 messages: time from the click on the channel to its first rows;
//  2. frame rate while scrolling up through it (older pages load on the way) and back down;
//  3. 2,000 "NewMessage" events within one second while the reader is at the end: main-thread
//     busy time (Chromium's own task accounting and long tasks) and when the last one is drawn.
// History is written straight into the service's database (the API stores about 60 messages a
// second on this machine): the same columns the service's own posting fills, spaced 90 s apart
// and alternating authors so the window groups and measures rows as it would for real history.
// The burst messages are stored the same way and their events are pushed through the page's real
// hub connection, so parsing, the store, rendering and read acknowledgement all run as they would.
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { api } from '../../e2e/lib/accounts.mjs';
import { launchBrowser } from '../../e2e/lib/browser.mjs';
import { startService } from '../../e2e/lib/service.mjs';
import { login } from '../../e2e/lib/session.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const dist = process.env.MURMIKA_CLIENT_DIST ?? path.join(root, 'client', 'dist');
const HISTORY = Number(process.env.BENCH_HISTORY ?? 10000);
const BURST = Number(process.env.BENCH_BURST ?? 2000);
const SCROLL_UP_MS = 15000;
const SCROLL_DOWN_MS = 8000;

const sqlText = (value) => `'${String(value).replaceAll("'", "''")}'`;

function sqlite(dataDir, statements) {
  execFileSync('sqlite3', [path.join(dataDir, 'murmika.db')], { input: `PRAGMA busy_timeout = 5000;\n${statements}` });
}

function seedHistory(dataDir, channelId, authors) {
  // One recursive insert: message n is 90 s after message n-1, authors alternate in runs of three.
  sqlite(
    dataDir,
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${HISTORY})
     INSERT INTO channel_messages(id, channel_id, author_id, content, created_at)
     SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' ||
                  substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))),
            ${sqlText(channelId)},
            CASE (i / 3) % 2 WHEN 0 THEN ${sqlText(authors[0])} ELSE ${sqlText(authors[1])} END,
            'History message ' || i || substr(' with a little more text to wrap onto a second line now and then, as people write', 1, (i * 7) % 90),
            strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || ((${HISTORY} - i) * 90 + 600) || ' seconds')
     FROM n;`,
  );
}

function burstMessages(channelId, author) {
  const start = Date.now();
  return Array.from({ length: BURST }, (_, i) => ({
    id: randomUUID(),
    channelId,
    authorId: author.id,
    authorUsername: author.username,
    authorDisplayName: author.displayName,
    authorAvatarUrl: null,
    content: `Burst message ${i}`,
    createdAt: new Date(start + i).toISOString(),
    editedAt: null,
    isDeleted: false,
    pinnedAt: null,
    replyTo: null,
    attachments: [],
    reactions: [],
    linkPreview: null,
  }));
}

async function storeBurst(dataDir, messages) {
  const rows = messages
    .map(
      (m) =>
        `(${sqlText(m.id)}, ${sqlText(m.channelId)}, ${sqlText(m.authorId)}, ${sqlText(m.content)}, ${sqlText(m.createdAt)})`,
    )
    .join(',\n');
  sqlite(dataDir, `INSERT INTO channel_messages(id, channel_id, author_id, content, created_at) VALUES\n${rows};`);
}

function percentile(sorted, p) {
  return sorted.length === 0 ? 0 : sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

/** Scrolls the log by `step` px every frame for `ms`; answers the frame intervals. */
function scrollFor(page, step, ms) {
  return page.evaluate(
    ({ step: delta, ms: duration }) =>
      new Promise((resolve) => {
        const scroller = document.querySelector('[data-testid="message-scroller"]');
        const intervals = [];
        let last = performance.now();
        const end = last + duration;
        const frame = (now) => {
          intervals.push(now - last);
          last = now;
          scroller.scrollTop += delta;
          if (now < end) requestAnimationFrame(frame);
          else
            resolve({
              intervals,
              rows: scroller.querySelectorAll('article').length,
              scrollHeight: scroller.scrollHeight,
            });
        };
        requestAnimationFrame(frame);
      }),
    { step, ms },
  );
}

function frameFigures(intervals) {
  const sorted = [...intervals].sort((a, b) => a - b);
  const total = intervals.reduce((sum, value) => sum + value, 0);
  return {
    fps: (intervals.length / total) * 1000,
    p95: percentile(sorted, 95),
    worst: sorted[sorted.length - 1] ?? 0,
    over50: intervals.filter((value) => value > 50).length,
  };
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map((entry) => [entry.name, entry.value]));
}

const service = await startService({ demo: true, staticDir: dist });
let browser;
try {
  const ayse = await login(service.origin, 'ayse');
  const mert = await login(service.origin, 'mert');
  const server = (await api(service.origin, '/api/servers', { token: ayse.accessToken })).body[0];
  const owner = server.ownerId === mert.user.id ? mert : ayse;
  const created = await api(service.origin, `/api/servers/${server.id}/channels`, {
    method: 'POST',
    token: owner.accessToken,
    body: { name: 'long-history', type: 'text', categoryId: null },
  });
  const channelId = created.body.id;
  const seedStart = performance.now();
  seedHistory(service.dataDir, channelId, [mert.user.id, ayse.user.id]);
  const check = await api(service.origin, `/api/channels/${channelId}/messages?limit=50`, { token: ayse.accessToken });
  console.log(
    `seeded ${HISTORY} messages in ${(performance.now() - seedStart).toFixed(0)} ms; newest page through the API: ${check.body.messages.length} messages, hasMore ${check.body.hasMore}`,
  );

  browser = await launchBrowser({ locale: 'en-US' });
  const { page, context } = browser;
  let hub = null;
  await page.routeWebSocket(/\/hubs\/chat/, (socket) => {
    socket.connectToServer();
    hub = socket;
  });
  await page.addInitScript((session) => {
    localStorage.setItem('accessToken', session.accessToken);
    localStorage.setItem('refreshToken', session.refreshToken);
    localStorage.setItem('user', JSON.stringify(session.user));
  }, ayse);
  await page.goto(`${service.origin}/`);
  await page.waitForSelector('.loading-card', { state: 'detached', timeout: 30000 });
  const row = page.getByTestId(`channel-row-${channelId}`);
  await row.waitFor({ timeout: 15000 });
  await page.waitForTimeout(1000);

  // 1. Time to first rows.
  const firstRowsMs = await page.evaluate(async (id) => {
    const start = performance.now();
    document.querySelector(`[data-testid="channel-row-${id}"]`).click();
    await new Promise((resolve) => {
      const look = () =>
        document.querySelector('[data-testid="message-scroller"] article') ? resolve() : requestAnimationFrame(look);
      look();
    });
    return performance.now() - start;
  }, channelId);
  await page.waitForTimeout(1000);
  console.log(`open: first rows drawn ${firstRowsMs.toFixed(0)} ms after the click (newest page of 50 over loopback)`);

  // 2. Scrolling up through the history (pages load as the top comes near), then back down.
  let olderPages = 0;
  page.on('response', (response) => {
    if (response.url().includes(`/channels/${channelId}/messages?before=`)) olderPages += 1;
  });
  const up = await scrollFor(page, -60, SCROLL_UP_MS);
  const upFigures = frameFigures(up.intervals);
  const loaded = await page.evaluate(() => document.querySelector('[data-testid="message-scroller"]').scrollHeight);
  console.log(
    `scroll up 60 px/frame for ${SCROLL_UP_MS / 1000} s: ${upFigures.fps.toFixed(1)} fps, p95 frame ${upFigures.p95.toFixed(1)} ms, worst ${upFigures.worst.toFixed(0)} ms, ${upFigures.over50} frames over 50 ms; ${olderPages} older pages loaded on the way, ${up.rows} rows in the document, list height ${(loaded / 1000).toFixed(0)}k px`,
  );
  await page.evaluate(() => {
    document.querySelector('[data-testid="message-scroller"]').scrollTop = 0;
  });
  await page.waitForTimeout(500);
  const down = await scrollFor(page, 120, SCROLL_DOWN_MS);
  const downFigures = frameFigures(down.intervals);
  console.log(
    `scroll down 120 px/frame for ${SCROLL_DOWN_MS / 1000} s through loaded history: ${downFigures.fps.toFixed(1)} fps, p95 frame ${downFigures.p95.toFixed(1)} ms, worst ${downFigures.worst.toFixed(0)} ms; ${down.rows} rows in the document`,
  );

  // 3. A burst of live messages while the reader is at the end.
  await page.evaluate(() => {
    const scroller = document.querySelector('[data-testid="message-scroller"]');
    scroller.scrollTop = scroller.scrollHeight;
  });
  await page.waitForTimeout(1500);
  const burst = burstMessages(channelId, mert.user);
  await storeBurst(service.dataDir, burst);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
    }).observe({ type: 'longtask' });
  });
  const before = await metrics(cdp);
  const lastId = burst[burst.length - 1].id;
  // Every frame from the first record on: how far the window lags behind the end (in window
  // heights) and the wall-clock time the last burst message is first in the document.
  await page.evaluate((id) => {
    const scroller = document.querySelector('[data-testid="message-scroller"]');
    window.__burst = { behind: [], drawnAt: null };
    const frame = () => {
      const state = window.__burst;
      state.behind.push((scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight) / scroller.clientHeight);
      if (state.drawnAt === null && document.querySelector(`[data-testid="message-${id}"]`)) state.drawnAt = Date.now();
      if (state.behind.length < 60 * 60 && (state.drawnAt === null || state.behind.length < 3 * 60))
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }, lastId);
  const drawn = page
    .waitForFunction(() => window.__burst.drawnAt !== null, null, { timeout: 60000 })
    .catch(async (error) => {
      const state = await page.evaluate(() => {
        const scroller = document.querySelector('[data-testid="message-scroller"]');
        const rows = [...scroller.querySelectorAll('article')].map((row) => row.innerText.split('\n').pop());
        return {
          top: scroller.scrollTop,
          height: scroller.scrollHeight,
          client: scroller.clientHeight,
          rows: rows.slice(-3),
        };
      });
      throw new Error(`the last burst message was not drawn: ${JSON.stringify(state)}`, { cause: error });
    });
  const sendStart = performance.now();
  // Ten hub records per WebSocket message (the protocol allows several; a busy service
  // coalesces writes the same way), two hundred messages spread over one second.
  const perFrame = 10;
  let lastSentAt = 0;
  for (let i = 0; i < BURST; i += perFrame) {
    const records = burst
      .slice(i, i + perFrame)
      .map((message) => `${JSON.stringify({ type: 1, target: 'NewMessage', arguments: [message] })}\x1e`);
    hub.send(records.join(''));
    lastSentAt = Date.now();
    const due = sendStart + ((i + perFrame) / BURST) * 1000;
    const wait = due - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  }
  const sentMs = performance.now() - sendStart;
  await drawn;
  await page.waitForTimeout(1500);
  const after = await metrics(cdp);
  const longTasks = await page.evaluate(() => window.__longTasks);
  const { behind, drawnAt } = await page.evaluate(() => window.__burst);
  const atEnd = await page.evaluate(() => {
    const scroller = document.querySelector('[data-testid="message-scroller"]');
    return scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight;
  });
  const busy = (name) => ((after[name] - before[name]) * 1000).toFixed(0);
  const lastLagMs = drawnAt - lastSentAt;
  const mostBehind = Math.max(0, ...behind);
  const longest = Math.max(0, ...longTasks);
  const verdict = (ok) => (ok ? 'met' : 'MISSED');
  console.log(
    `burst of ${BURST} NewMessage in ${sentMs.toFixed(0)} ms; ${atEnd.toFixed(0)} px from the end afterwards; machine load average ${loadavg()[0].toFixed(2)} (the figures below are for an idle machine)`,
  );
  console.log(
    `  follows: at most ${mostBehind.toFixed(2)} window heights behind the end (target <= 1): ${verdict(mostBehind <= 1)}`,
  );
  console.log(
    `  last message drawn ${lastLagMs.toFixed(0)} ms after it was sent (target <= 300 ms): ${verdict(lastLagMs <= 300)}`,
  );
  console.log(
    `  long tasks: ${longTasks.length}, ${longTasks.reduce((sum, value) => sum + value, 0).toFixed(0)} ms in total, longest ${longest.toFixed(0)} ms (target: none over 50 ms): ${verdict(longest <= 50)}`,
  );
  console.log(
    `  main thread over the burst + 1.5 s: tasks ${busy('TaskDuration')} ms (script ${busy('ScriptDuration')} ms, layout ${busy('LayoutDuration')} ms, style ${busy('RecalcStyleDuration')} ms)`,
  );
} finally {
  await browser?.close();
  await service.stop();
}
