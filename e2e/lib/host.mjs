// Starts the desktop host (build/host/murmika) for a test: a private X server (Xvfb), a private
// D-Bus session bus, a private HOME and XDG directories, and the host with remote debugging on a
// free loopback port; attaches playwright-core over CDP to the app's own page.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { freePort } from './ports.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const hostBinary = process.env.MURMIKA_HOST_BINARY ?? path.join(root, 'build/host/murmika');

const STARTUP_TIMEOUT_MS = 60_000;

// Engines before Chrome 105 lack Element.checkVisibility, which Playwright's actionability checks
// call: Qt 6.4's (a host built with MURMIKA_QT_RUNTIME=system runs on it). The packed Qt 6.11
// engine has it, and the polyfill then leaves it alone.
const CHECK_VISIBILITY_POLYFILL = `
if (!Element.prototype.checkVisibility) {
  Element.prototype.checkVisibility = function () {
    const style = getComputedStyle(this);
    if (style.visibility === "hidden" || style.display === "none") return false;
    const box = this.getBoundingClientRect();
    return box.width > 0 || box.height > 0 || this.getClientRects().length > 0;
  };
}`;

export { freePort };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function killGroup(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    try {
      child.kill(signal);
    } catch {
      /* already gone */
    }
  }
}

function exited(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
}

export async function stopChild(child, graceMs = 5000) {
  if (!child) return;
  killGroup(child, 'SIGTERM');
  const done = await Promise.race([exited(child), sleep(graceMs).then(() => null)]);
  if (!done) {
    killGroup(child, 'SIGKILL');
    await exited(child);
  }
}

// Reads lines from a stream until `match` returns a value.
function waitForLine(child, stream, match, what) {
  return new Promise((resolve, reject) => {
    let buffer = '';
    const timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), 20_000);
    stream.on('data', (chunk) => {
      buffer += chunk.toString();
      const value = match(buffer);
      if (value !== undefined) {
        clearTimeout(timer);
        resolve(value);
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${what}: process exited with ${code}`));
    });
  });
}

export async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    detached: true,
  });
  const display = await waitForLine(
    xvfb,
    xvfb.stdio[3],
    (text) => {
      const m = text.match(/^(\d+)\n/);
      return m ? `:${m[1]}` : undefined;
    },
    'Xvfb display',
  );
  return { xvfb, display };
}

export async function startDbus() {
  const dbus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  const address = await waitForLine(
    dbus,
    dbus.stdout,
    (text) => {
      const line = text.split('\n')[0];
      return text.includes('\n') && line ? line.trim() : undefined;
    },
    'D-Bus address',
  );
  return { dbus, address };
}

async function waitForCdp(port, host) {
  const deadline = Date.now() + STARTUP_TIMEOUT_MS;
  while (Date.now() < deadline) {
    if (host.exitCode !== null) throw new Error(`host exited early with ${host.exitCode}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (response.ok) return;
    } catch {
      /* not yet */
    }
    await sleep(200);
  }
  throw new Error("the host's remote debugging port never answered");
}

async function findAppPage(browser) {
  const deadline = Date.now() + STARTUP_TIMEOUT_MS;
  while (Date.now() < deadline) {
    for (const context of browser.contexts()) {
      for (const page of context.pages()) {
        if (page.url().startsWith('murmika-app://')) return { context, page };
      }
    }
    await sleep(200);
  }
  throw new Error("the host's page never appeared");
}

/**
 * Starts the host. Options: `args` (extra command-line arguments, e.g. a murmika: link),
 * `env` (extra environment), `program` (another host program, e.g. an unpacked release),
 * `wrapper` (a command and arguments the program is started through). Returns { page, context, browser, env, output(), launch(args),
 * running(), stop() }. Always call stop(), also when the test failed.
 */
export async function startHost({ args = [], env = {}, program = hostBinary, wrapper = [] } = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), 'murmika-host-'));
  const started = [];
  let output = '';
  const cleanup = async () => {
    for (const child of started.reverse()) await stopChild(child);
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    const home = path.join(dir, 'home');
    const runtime = path.join(dir, 'runtime');
    for (const d of [home, runtime]) mkdirSync(d, { recursive: true });
    chmodSync(runtime, 0o700);

    const { xvfb, display } = await startXvfb();
    started.push(xvfb);
    const { dbus, address } = await startDbus();
    started.push(dbus);
    const port = await freePort();

    const hostEnv = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local/share'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      XDG_RUNTIME_DIR: runtime,
      DISPLAY: display,
      WAYLAND_DISPLAY: '',
      QT_QPA_PLATFORM: 'xcb',
      DBUS_SESSION_BUS_ADDRESS: address,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_CHROMIUM_FLAGS:
        '--use-fake-device-for-media-stream --use-fake-ui-for-media-stream --disable-gpu ' +
        '--disable-background-networking --disable-component-update',
      LIBGL_ALWAYS_SOFTWARE: '1',
      ...env,
    };
    if (!existsSync(program)) throw new Error(`${program} is missing: run make build-host`);
    const [command, ...commandArgs] = [...wrapper, program, ...args];
    const spawnedAt = Date.now();
    const host = spawn(command, commandArgs, { env: hostEnv, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    started.push(host);
    host.stdout.on('data', (d) => (output += d));
    host.stderr.on('data', (d) => (output += d));

    await waitForCdp(port, host);
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true });
    const { context, page } = await findAppPage(browser);
    await context.addInitScript(CHECK_VISIBILITY_POLYFILL).catch(() => {});
    await page.waitForFunction(() => !!window.__MURMIKA_SHELL__, null, { timeout: STARTUP_TIMEOUT_MS });
    await page.evaluate(CHECK_VISIBILITY_POLYFILL);
    await page.evaluate(() => window.__MURMIKA_SHELL__.ready);

    return {
      page,
      context,
      browser,
      env: hostEnv,
      process: host,
      spawnedAt,
      output: () => output,
      running: () => host.exitCode === null && host.signalCode === null,
      // Launches another copy of the host in the same session (same user, bus and display).
      launch: async (moreArgs) => {
        const copy = spawn(program, moreArgs, { env: hostEnv, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
        started.push(copy);
        let copyOutput = '';
        copy.stdout.on('data', (d) => (copyOutput += d));
        copy.stderr.on('data', (d) => (copyOutput += d));
        const result = await Promise.race([exited(copy), sleep(STARTUP_TIMEOUT_MS).then(() => null)]);
        return { ...(result ?? { code: null, signal: null }), output: copyOutput };
      },
      stop: async () => {
        await browser.close().catch(() => {});
        await cleanup();
      },
    };
  } catch (error) {
    await cleanup();
    error.message += output ? `\nhost output:\n${output}` : '';
    throw error;
  }
}

// Calls window.__MURMIKA_SHELL__.invoke in the page; resolves to {ok, value}.
export function invoke(page, name, args) {
  return page.evaluate(
    ([n, a]) =>
      window.__MURMIKA_SHELL__.invoke(n, a).then(
        (value) => ({ ok: true, value }),
        (value) => ({ ok: false, value }),
      ),
    [name, args],
  );
}
