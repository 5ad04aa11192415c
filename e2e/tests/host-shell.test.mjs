// The desktop host end to end: embedded client with its policy, the script bridge, argument
// checks, grants, hide-on-close and single-instance deep links.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, invoke } from '../lib/host.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dist = path.join(root, 'client/dist');
const START_LINK = 'murmika://invite/start123';

let host;

before(async () => {
  host = await startHost({ args: [START_LINK] });
});

after(async () => {
  await host?.stop();
});

function distFiles(dir = dist, prefix = '') {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    return statSync(full).isDirectory() ? distFiles(full, `${prefix}/${name}`) : [`${prefix}/${name}`];
  });
}

// Fetches a path of the page's own origin as bytes (XHR: fetch() of a custom scheme does not
// work in this engine).
function readServed(page, servedPath) {
  return page.evaluate(
    (p) =>
      new Promise((resolve, reject) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', p);
        xhr.responseType = 'arraybuffer';
        xhr.onload = () =>
          resolve({
            type: xhr.getResponseHeader('content-type'),
            bytes: Array.from(new Uint8Array(xhr.response)),
          });
        xhr.onerror = () => reject(new Error(`could not read ${p}`));
        xhr.send();
      }),
    servedPath,
  );
}

test('the window shows the embedded client with the policy meta first in its head', async () => {
  const { page } = host;
  assert.match(page.url(), /^murmika-app:\/\/localhost\//);
  const head = await page.evaluate(() => {
    const first = document.head.firstElementChild;
    return { tag: first?.tagName, equiv: first?.getAttribute('http-equiv'), policy: first?.getAttribute('content') };
  });
  assert.equal(head.tag, 'META');
  assert.equal(head.equiv, 'Content-Security-Policy');
  assert.match(head.policy, /^default-src 'self' murmika-app: data: blob:; base-uri 'self';/);
  assert.match(head.policy, /script-src 'self' 'wasm-unsafe-eval'/);
  assert.doesNotMatch(head.policy, /frame-ancestors/);
  assert.deepEqual(await invoke(page, 'window.title'), { ok: true, value: 'Murmika' });
});

test('the window runs on the packed Qt 6.11 engine with the web APIs the client relies on', async () => {
  const engine = await host.page.evaluate(() => ({
    userAgent: navigator.userAgent,
    apis: {
      'AudioContext.setSinkId': typeof AudioContext.prototype.setSinkId,
      'AbortSignal.timeout': typeof AbortSignal.timeout,
      'AbortSignal.any': typeof AbortSignal.any,
      'Promise.withResolvers': typeof Promise.withResolvers,
      'Element.checkVisibility': typeof Element.prototype.checkVisibility,
    },
  }));
  assert.match(engine.userAgent, /QtWebEngine\/6\.11\.\d+ Chrome\/140\./);
  for (const [api, type] of Object.entries(engine.apis)) assert.equal(type, 'function', api);
});

test("every client file is served with the build's exact bytes and its type", async () => {
  const files = distFiles().filter((f) => f !== '/index.html');
  assert.ok(files.length > 0, 'client/dist has files besides index.html');
  const types = { '.js': /^text\/javascript/, '.css': /^text\/css/, '.svg': /^image\/svg\+xml/, '.png': /^image\/png/ };
  for (const file of files) {
    const served = await readServed(host.page, file);
    assert.deepEqual(Buffer.from(served.bytes), readFileSync(path.join(dist, file)), file);
    const expected = types[path.extname(file)];
    if (expected) assert.match(served.type, expected, file);
  }
  const index = await readServed(host.page, '/some/client/route');
  assert.match(index.type, /^text\/html; charset=utf-8/);
  const text = Buffer.from(index.bytes).toString('utf8');
  const original = readFileSync(path.join(dist, 'index.html'), 'utf8');
  // The served index is the build's index with the host's additions right after <head>.
  const stripped = text.replace(
    /<meta http-equiv="Content-Security-Policy"[^>]*>(<script src="\/__murmika\/[^"]+"><\/script>)*/,
    '',
  );
  assert.equal(stripped, original);
});

test('a host command answers through the bridge, and arguments are checked first', async () => {
  const { page } = host;
  const answered = await invoke(page, 'check_for_app_update', { manifestUrl: '   ', publicKey: 'k' });
  assert.equal(typeof answered.value, answered.ok ? 'object' : 'string');

  const missing = await invoke(page, 'download_attachment_to_path', { url: 'https://a.example/f.txt' });
  assert.equal(missing.ok, false);
  assert.equal(typeof missing.value, 'string');
  assert.match(missing.value, /`fileName`/);
  assert.match(missing.value, /`download_attachment_to_path`/);

  const wrongType = await invoke(page, 'sync_tray_menu_state', {
    isAuthenticated: 'yes',
    presencePreference: 'online',
  });
  assert.match(wrongType.value, /invalid args `isAuthenticated` for command `sync_tray_menu_state`/);

  const unknown = await invoke(page, 'format_disk', {});
  assert.deepEqual(unknown, { ok: false, value: 'command format_disk not found' });
});

test('byte arguments cross the bridge intact', async () => {
  // A wrong fileBytes element is refused by the host's own check, proving the bytes reached it.
  const bad = await invoke(host.page, 'upload_presigned_post', {
    url: 'not a url',
    fields: {},
    fileName: 'a.bin',
    fileBytes: [1, 2, 300],
  });
  assert.equal(bad.ok, false);
  assert.match(bad.value, /`fileBytes`/);
  const big = await host.page.evaluate(async () => {
    const bytes = new Uint8Array(8 * 1024 * 1024).map((_, i) => i % 251);
    return window.__MURMIKA_SHELL__
      .invoke('upload_presigned_post', { url: 'not a url', fields: {}, fileName: 'a.bin', fileBytes: bytes })
      .then(
        (v) => ({ ok: true, v }),
        (v) => ({ ok: false, v }),
      );
  });
  // The body checks the URL after the bytes were decoded: a body error, not an argument error.
  assert.equal(big.ok, false);
  assert.doesNotMatch(big.v, /invalid args/);
});

test('large and small byte arguments reach the command byte for byte', async () => {
  const bodies = [];
  const storage = createServer((request, response) => {
    const chunks = [];
    request.on('data', (c) => chunks.push(c));
    request.on('end', () => {
      bodies.push(Buffer.concat(chunks));
      response.writeHead(204).end();
    });
  });
  await new Promise((r) => storage.listen(0, '127.0.0.1', r));
  const url = `http://127.0.0.1:${storage.address().port}/bucket`;
  try {
    // 3 MB goes through the loopback byte drop, 1 KB as base64 through the channel.
    for (const size of [3 * 1024 * 1024 + 7, 1024]) {
      const answer = await host.page.evaluate(
        ([u, n]) => {
          const bytes = new Uint8Array(n).map((_, i) => (i * 31 + 7) % 256);
          return window.__MURMIKA_SHELL__
            .invoke('upload_presigned_post', { url: u, fields: { key: 'k' }, fileName: 'f.bin', fileBytes: bytes })
            .then(
              (v) => ({ ok: true, v }),
              (v) => ({ ok: false, v }),
            );
        },
        [url, size],
      );
      assert.deepEqual(answer, { ok: true, v: null }, `size ${size}`);
      const expected = Buffer.from(Array.from({ length: size }, (_, i) => (i * 31 + 7) % 256));
      const body = bodies.at(-1);
      assert.ok(body.indexOf(expected) > 0, `the ${size}-byte file part arrived intact`);
    }
  } finally {
    storage.close();
  }
});

test('granted shell operations answer and ungranted ones are refused', async () => {
  const { page } = host;
  assert.deepEqual(await invoke(page, 'app.version'), { ok: true, value: '0.1.0' });
  assert.deepEqual(await invoke(page, 'deepLink.getCurrent'), { ok: true, value: [START_LINK] });
  for (const name of ['window.setSize', 'window.setAlwaysOnTop', 'updater.check']) {
    const refused = await invoke(page, name, { width: 10, height: 10 });
    assert.equal(refused.ok, false, name);
    assert.match(refused.value, new RegExp(`^${name.replace('.', '\\.')} not allowed`));
  }
  const size = await invoke(page, 'window.innerSize');
  assert.ok(size.value.width >= 900 && size.value.height >= 600, JSON.stringify(size.value));
});

test('a close request hides the window while the process and page stay alive', async () => {
  const { page } = host;
  assert.deepEqual(await invoke(page, 'window.isVisible'), { ok: true, value: true });
  await page.evaluate(() => {
    window.__keptState = 'still here';
  });
  assert.deepEqual(await invoke(page, 'window.close'), { ok: true, value: null });
  // Polled from here: page.waitForFunction would take invoke's promise for a truthy answer.
  const deadline = Date.now() + 10_000;
  while ((await invoke(page, 'window.isVisible')).value !== false) {
    assert.ok(Date.now() < deadline, 'the window stays visible after the close request');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(host.running(), true);
  assert.equal(await page.evaluate(() => window.__keptState), 'still here');
  await invoke(page, 'window.show');
  assert.deepEqual(await invoke(page, 'window.isVisible'), { ok: true, value: true });
});

test("a second launch hands its murmika: link to the running copy's page", async () => {
  const { page } = host;
  await page.evaluate(() => {
    window.__links = [];
    return window.__MURMIKA_SHELL__.listen('murmika://deep-link', (e) => window.__links.push(e.payload));
  });
  const second = await host.launch(['murmika://invite/abc']);
  assert.equal(second.code, 0, second.output);
  await page.waitForFunction(() => window.__links.length > 0);
  assert.deepEqual(await page.evaluate(() => window.__links), [['murmika://invite/abc']]);
  assert.equal(host.running(), true);
});
