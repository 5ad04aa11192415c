// The sign-in screen needs the scripts index.html loads (its module entry and the module
// preloads) and one language's dictionary chunk (the larger one is counted); everything else is
// fetched later by a dynamic import. Sizes are gzip at level 9, as a static server or CDN would
// send them.
// Then, in headless Chromium against the service's --static over loopback, each load in a fresh
// browser context (nothing cached, no connection kept): the time from navigation start until the
// sign-in form's fields are on screen and take typing, against a blank page of the same server
// at its load event; the first contentful paint against the blank page's (it holds one
// character, so that it paints); and when the application has taken the form over (its own form
// live). Median of 15 loads each, taken in turns. BENCH_ACCEPT_ENCODING overrides what the
// browser accepts, to compare the codings.
import { get } from 'node:http';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchFreshBrowser } from '../../e2e/lib/browser.mjs';
import { startService } from '../../e2e/lib/service.mjs';

const BUDGET_KB = 150;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const dist = process.env.MURMIKA_CLIENT_DIST ?? path.join(root, 'client', 'dist');

const html = readFileSync(path.join(dist, 'index.html'), 'utf8');
const initial = new Set(
  [...html.matchAll(/<(?:script[^>]*\bsrc|link[^>]*rel="modulepreload"[^>]*\bhref)="\.?\/?([^"]+\.js)"/g)].map((match) => match[1]),
);
const kb = (bytes) => bytes / 1024;
const sizeOf = (file) => {
  const bytes = readFileSync(path.join(dist, file));
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
};

// Each language's table is its own chunk; the sign-in screen waits for the current one.
const dictionaryChunks = readdirSync(path.join(dist, 'assets'))
  .filter((name) => /^(en|tr)-[\w-]{8}\.js$/.test(name))
  .map((name) => `assets/${name}`)
  .sort((a, b) => sizeOf(b).gzip - sizeOf(a).gzip);
if (dictionaryChunks.length > 0) initial.add(dictionaryChunks[0]);

let initialGzip = 0;
let initialRaw = 0;
for (const file of initial) {
  const size = sizeOf(file);
  initialGzip += size.gzip;
  initialRaw += size.raw;
}
const later = readdirSync(path.join(dist, 'assets'))
  .filter((name) => name.endsWith('.js') && !initial.has(`assets/${name}`))
  .map((name) => ({ name, ...sizeOf(`assets/${name}`) }))
  .sort((a, b) => b.gzip - a.gzip);
const laterGzip = later.reduce((sum, chunk) => sum + chunk.gzip, 0);

console.log(
  `sign-in JavaScript: ${kb(initialGzip).toFixed(1)} KB gzip (${kb(initialRaw).toFixed(0)} KB raw, ${initial.size} files, one dictionary included); budget ${BUDGET_KB} KB: ${(initialGzip / 1024 / BUDGET_KB).toFixed(2)}x, ${initialGzip <= BUDGET_KB * 1024 ? 'met' : 'MISSED'}`,
);
console.log(
  `loaded later: ${later.length} chunks, ${kb(laterGzip).toFixed(1)} KB gzip (${later.map((chunk) => `${chunk.name.replace(/-[\w-]{8}\.js$/, '')} ${kb(chunk.gzip).toFixed(1)}`).join(', ')})`,
);

/** The bytes and coding the service sends for `file` under an Accept-Encoding value. */
function served(origin, file, acceptEncoding) {
  return new Promise((resolve, reject) => {
    get(`${origin}/${file}`, { headers: { 'accept-encoding': acceptEncoding } }, (response) => {
      let bytes = 0;
      response.on('data', (chunk) => (bytes += chunk.length));
      response.on('end', () => resolve({ bytes, coding: response.headers['content-encoding'] ?? 'identity' }));
    }).on('error', reject);
  });
}

const RUNS = Number(process.env.BENCH_FIRST_LOAD_RUNS ?? 15);
const NAVIGATION_TARGET = 2;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)}`;

// Marks, relative to navigation start: `usable` (a blank page's load event; for the client, the
// sign-in fields and their button in the document, so that they take typing), `paint` (the first
// contentful paint) and `takenOver` (the application's own form in place of the static one; a
// build without the static form is usable only then).
function observeMarks() {
  const marks = {};
  window.__marks = marks;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === 'first-contentful-paint') marks.paint = entry.startTime;
  }).observe({ type: 'paint', buffered: true });
  if (location.pathname.endsWith('/blank.html')) {
    addEventListener('load', () => (marks.usable = performance.now()));
    return;
  }
  const fieldsPresent = () => document.querySelector('input[name="password"]') && document.querySelector('form button[type="submit"]');
  new MutationObserver(() => {
    if (!fieldsPresent()) return;
    marks.usable ??= performance.now();
    if (!document.getElementById('static-shell')) marks.takenOver ??= performance.now();
  }).observe(document, { childList: true, subtree: true });
}

/** One cold load in a context of its own: the marks it reached. */
async function coldLoad(browser, url, wanted) {
  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    if (process.env.BENCH_ACCEPT_ENCODING) await page.setExtraHTTPHeaders({ 'accept-encoding': process.env.BENCH_ACCEPT_ENCODING });
    await page.addInitScript(observeMarks);
    await page.goto(url, { waitUntil: 'commit' });
    await page.waitForFunction((names) => names.every((name) => window.__marks?.[name] !== undefined), wanted, { timeout: 20000 });
    return await page.evaluate(() => ({ ...window.__marks }));
  } finally {
    await context.close();
  }
}

/**
 * Cold loads of the blank page and the client, taken in turns: on a shared machine the load
 * drifts within seconds, and two series one after the other would each see a different machine.
 */
async function coldLoadPairs(browser, blankUrl, clientUrl) {
  const blank = [];
  const client = [];
  for (let run = 0; run < RUNS; run += 1) {
    blank.push(await coldLoad(browser, blankUrl, ['usable', 'paint']));
    client.push(await coldLoad(browser, clientUrl, ['usable', 'paint', 'takenOver']));
  }
  return { blank, client };
}

const staticDir = mkdtempSync(path.join(tmpdir(), 'murmika-first-load-'));
cpSync(dist, staticDir, { recursive: true });
writeFileSync(path.join(staticDir, 'blank.html'), '<!doctype html><html><head><meta charset="utf-8"><title>blank</title></head><body>.</body></html>');
const service = await startService({ staticDir });
let browser;
try {
  browser = await launchFreshBrowser();
  for (const accept of ['br, gzip', 'gzip']) {
    let bytes = 0;
    const codings = new Set();
    for (const file of initial) {
      const answer = await served(service.origin, file, accept);
      bytes += answer.bytes;
      codings.add(answer.coding);
    }
    console.log(`sign-in JavaScript as --static sends it (Accept-Encoding: ${accept}): ${kb(bytes).toFixed(1)} KB, ${[...codings].join('/')}`);
  }
  const document = await served(service.origin, 'index.html', 'br, gzip');
  console.log(`index.html with the static sign-in form: ${kb(document.bytes).toFixed(1)} KB ${document.coding}`);
  const { blank, client } = await coldLoadPairs(browser, `${service.origin}/blank.html`, `${service.origin}/`);
  const figure = (name, series) => series.map((marks) => marks[name]);
  const load = `machine load average ${loadavg()[0].toFixed(2)}; the targets are for an idle machine`;
  const usable = median(figure('usable', client));
  const blankLoad = median(figure('usable', blank));
  const ratio = usable / blankLoad;
  console.log(
    `navigation -> sign-in usable: ${usable.toFixed(0)} ms median (${RUNS} loads, a fresh context each, ${spread(figure('usable', client))}); blank page ${blankLoad.toFixed(0)} ms (${spread(figure('usable', blank))}); ${ratio.toFixed(2)}x, target <= ${NAVIGATION_TARGET}x: ${ratio <= NAVIGATION_TARGET ? 'met' : 'MISSED'} (${load})`,
  );
  const paint = median(figure('paint', client));
  const blankPaint = median(figure('paint', blank));
  console.log(
    `navigation -> first contentful paint: ${paint.toFixed(0)} ms median (${spread(figure('paint', client))}); blank page ${blankPaint.toFixed(0)} ms (${spread(figure('paint', blank))}); ${(paint / blankPaint).toFixed(2)}x`,
  );
  const takenOver = median(figure('takenOver', client));
  console.log(
    `navigation -> the application has taken the form over: ${takenOver.toFixed(0)} ms median (${spread(figure('takenOver', client))}); blank page ${blankLoad.toFixed(0)} ms; ${(takenOver / blankLoad).toFixed(2)}x`,
  );
} finally {
  await browser?.close();
  await service.stop();
  rmSync(staticDir, { recursive: true, force: true });
}
