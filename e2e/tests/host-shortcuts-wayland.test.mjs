// Global shortcuts in a Wayland session: the host binds them through the desktop portal
// (a stand-in portal on the host's private session bus here), reports the user refusing it as a
// failed registration, and falls back to the X11 key grab where the bus has no portal at all.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { startHost, invoke, hostBinary } from '../lib/host.mjs';

const fakePortalBinary = path.join(path.dirname(hostBinary), 'murmika_fake_desktop_portal');

/** Starts the stand-in portal on the host's bus; resolves when it owns the portal's name. */
function startPortal(host, answer) {
  const portal = spawn(fakePortalBinary, [answer], { env: host.env, stdio: ['pipe', 'pipe', 'inherit'] });
  let output = '';
  const lines = [];
  return new Promise((resolve, reject) => {
    portal.once('error', reject);
    portal.once('exit', (code) => reject(new Error(`the stand-in portal exited with ${code}`)));
    portal.stdout.on('data', (data) => {
      output += data;
      const complete = output.split('\n');
      output = complete.pop();
      lines.push(...complete);
      if (complete.includes('ready')) {
        portal.removeAllListeners('exit');
        resolve({
          lines,
          send: (line) => portal.stdin.write(`${line}\n`),
          stop: () =>
            new Promise((done) => (portal.exitCode !== null ? done() : (portal.once('exit', done), portal.kill()))),
        });
      }
    });
  });
}

async function recordShortcutEvents(page) {
  await page.evaluate(() => {
    window.__shortcuts = [];
    return window.__MURMIKA_SHELL__.listen('murmika://global-shortcut', (e) => window.__shortcuts.push(e.payload));
  });
}

describe('in a Wayland session', () => {
  let host;

  before(async () => {
    host = await startHost({ env: { XDG_SESSION_TYPE: 'wayland' } });
    await recordShortcutEvents(host.page);
  });

  after(async () => {
    await host?.stop();
  });

  test('without a portal on the session bus, the shortcut is grabbed on the X server instead', async () => {
    const { page } = host;
    assert.deepEqual(await invoke(page, 'globalShortcut.register', { shortcuts: ['Alt+Shift+V'] }), {
      ok: true,
      value: null,
    });
    execFileSync('xdotool', ['key', '--clearmodifiers', 'alt+shift+v'], { env: host.env });
    await page.waitForFunction(() => window.__shortcuts.length >= 2);
    assert.deepEqual(await page.evaluate(() => window.__shortcuts), [
      { shortcut: 'Alt+Shift+V', state: 'Pressed' },
      { shortcut: 'Alt+Shift+V', state: 'Released' },
    ]);
    await invoke(page, 'globalShortcut.unregister', { shortcuts: ['Alt+Shift+V'] });
  });
});

describe('in a Wayland session with the desktop portal', () => {
  let host;
  let portal;

  before(async () => {
    host = await startHost({ env: { XDG_SESSION_TYPE: 'wayland' } });
    await recordShortcutEvents(host.page);
  });

  after(async () => {
    await portal?.stop();
    await host?.stop();
  });

  test('a shortcut the user allows is bound by the portal, and its activations reach the page', async () => {
    const { page } = host;
    portal = await startPortal(host, 'allow');
    try {
      assert.deepEqual(await invoke(page, 'globalShortcut.register', { shortcuts: ['CommandOrControl+Shift+K'] }), {
        ok: true,
        value: null,
      });
      assert.ok(portal.lines.includes('bound CommandOrControl+Shift+K CTRL+SHIFT+k'), portal.lines.join('\n'));
      assert.deepEqual(await invoke(page, 'globalShortcut.isRegistered', { shortcut: 'CommandOrControl+Shift+K' }), {
        ok: true,
        value: true,
      });
      portal.send('press CommandOrControl+Shift+K');
      portal.send('release CommandOrControl+Shift+K');
      await page.waitForFunction(() => window.__shortcuts.length >= 2);
      assert.deepEqual(await page.evaluate(() => window.__shortcuts), [
        { shortcut: 'CommandOrControl+Shift+K', state: 'Pressed' },
        { shortcut: 'CommandOrControl+Shift+K', state: 'Released' },
      ]);
    } finally {
      await portal.stop();
    }
  });

  test("a shortcut the user refuses in the portal's dialog fails to register, and nothing is left bound", async () => {
    const { page } = host;
    portal = await startPortal(host, 'refuse');
    const answer = await invoke(page, 'globalShortcut.register', { shortcuts: ['Alt+Shift+V'] });
    assert.equal(answer.ok, false);
    assert.deepEqual(await invoke(page, 'globalShortcut.isRegistered', { shortcut: 'Alt+Shift+V' }), {
      ok: true,
      value: false,
    });
  });
});
