// The sign-in screen needs the scripts index.html loads (its module entry and the module
// preloads) and one language's dictionary chunk (the larger one is counted); everything else is
// fetched later by a dynamic import. Sizes are gzip at level 9, as a static server or CDN would
// send them.
// Then, in headless Chromium against the service's --static over loopback, the time from
// navigation start until the sign-in form's fields are on screen, against the time a blank page
// of the same server takes to load (median of 15 cold loads each, taken in turns, cache disabled);
// then the same with a fresh browser context for every load (no cache, no warm renderer, no
// open connection), as a first visit is. BENCH_ACCEPT_ENCODING
// overrides what the browser accepts, to compare the codings.
import { get } from 'node:http';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchBrowser, launchFreshBrowser } from '../../e2e/lib/browser.mjs';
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

/** Milliseconds from navigation start until the page is usable, for one cold load. */
async function coldLoad(page, url) {
  await page.goto('about:blank');
  await page.goto(url, { waitUntil: 'commit' });
  return page.evaluate(() => window.__usableAt ?? new Promise((resolve) => (window.__onUsable = resolve)));
}

// A blank page is usable at its load event, the client once the sign-in fields are drawn.
function markUsable() {
  const done = () => {
    if (window.__usableAt !== undefined) return;
    window.__usableAt = performance.now();
    window.__onUsable?.(window.__usableAt);
  };
  if (location.pathname.endsWith('/blank.html')) {
    addEventListener('load', done);
    return;
  }
  const ready = () => document.querySelector('input[name="password"]') && document.querySelector('form button[type="submit"]');
  new MutationObserver(() => {
    if (ready()) done();
  }).observe(document, { childList: true, subtree: true });
}

/** The same in a context of its own, made for this one load and closed after it. */
async function freshLoad(browser, url) {
  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1280, height: 800 } });
  try {
    if (process.env.BENCH_ACCEPT_ENCODING) await context.setExtraHTTPHeaders({ 'accept-encoding': process.env.BENCH_ACCEPT_ENCODING });
    await context.addInitScript(markUsable);
    const page = await context.newPage();
    await page.goto(url, { waitUntil: 'commit' });
    return await page.evaluate(() => window.__usableAt ?? new Promise((resolve) => (window.__onUsable = resolve)));
  } finally {
    await context.close();
  }
}

/**
 * Cold loads of the blank page and the client, taken in turns: on a shared machine the load
 * drifts within seconds, and two series one after the other would each see a different machine.
 */
async function coldLoadPairs(page, blankUrl, clientUrl) {
  const blank = [];
  const client = [];
  for (let run = 0; run < RUNS; run += 1) {
    blank.push(await coldLoad(page, blankUrl));
    client.push(await coldLoad(page, clientUrl));
  }
  return { blank, client };
}

const staticDir = mkdtempSync(path.join(tmpdir(), 'murmika-first-load-'));
cpSync(dist, staticDir, { recursive: true });
writeFileSync(path.join(staticDir, 'blank.html'), '<!doctype html><html><head><meta charset="utf-8"><title>blank</title></head><body></body></html>');
const service = await startService({ staticDir });
let browser;
try {
  browser = await launchBrowser({ locale: 'en-US' });
  const { page, context } = browser;
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  if (process.env.BENCH_ACCEPT_ENCODING) await page.setExtraHTTPHeaders({ 'accept-encoding': process.env.BENCH_ACCEPT_ENCODING });
  await page.addInitScript(markUsable);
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
  const { blank, client } = await coldLoadPairs(page, `${service.origin}/blank.html`, `${service.origin}/`);
  const ratio = median(client) / median(blank);
  console.log(
    `navigation -> sign-in usable, one warm page reloaded: ${median(client).toFixed(0)} ms median (${RUNS} cold loads, ${Math.min(...client).toFixed(0)}-${Math.max(...client).toFixed(0)}); blank page ${median(blank).toFixed(0)} ms; ${ratio.toFixed(2)}x (machine load average ${loadavg()[0].toFixed(2)})`,
  );
  const fresh = await launchFreshBrowser();
  try {
    const freshBlank = [];
    const freshClient = [];
    for (let run = 0; run < RUNS; run += 1) {
      freshBlank.push(await freshLoad(fresh, `${service.origin}/blank.html`));
      freshClient.push(await freshLoad(fresh, `${service.origin}/`));
    }
    const freshRatio = median(freshClient) / median(freshBlank);
    console.log(
      `navigation -> sign-in usable, fresh browser context per load: ${median(freshClient).toFixed(0)} ms median (${RUNS} loads, ${Math.min(...freshClient).toFixed(0)}-${Math.max(...freshClient).toFixed(0)}); ` +
        `blank page in a fresh context (baseline) ${median(freshBlank).toFixed(0)} ms; ${freshRatio.toFixed(2)}x, target <= ${NAVIGATION_TARGET}x: ${freshRatio <= NAVIGATION_TARGET ? 'met' : 'MISSED'} ` +
        `(machine load average ${loadavg()[0].toFixed(2)}; the target is for an idle machine)`,
    );
  } finally {
    await fresh.close();
  }
} finally {
  await browser?.close();
  await service.stop();
  rmSync(staticDir, { recursive: true, force: true });
}
