// Global shortcuts registered from the page reach it as press and release events, also while
// another window has the focus; unregistering stops them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startHost, invoke } from '../lib/host.mjs';

let host;

before(async () => {
  host = await startHost();
});

after(async () => {
  await host?.stop();
});

const press = (keys) => execFileSync('xdotool', ['key', '--clearmodifiers', keys], { env: host.env });

test('a registered shortcut reports press and release, and stops after unregistering', async () => {
  const { page } = host;
  await page.evaluate(() => {
    window.__shortcuts = [];
    return window.__MURMIKA_SHELL__.listen('murmika://global-shortcut', (e) => window.__shortcuts.push(e.payload));
  });
  assert.deepEqual(await invoke(page, 'globalShortcut.register', { shortcuts: ['Ctrl+Shift+KeyM'] }), {
    ok: true,
    value: null,
  });
  assert.deepEqual(await invoke(page, 'globalShortcut.isRegistered', { shortcut: 'Ctrl+Shift+KeyM' }), {
    ok: true,
    value: true,
  });

  press('ctrl+shift+m');
  await page.waitForFunction(() => window.__shortcuts.length >= 2);
  assert.deepEqual(await page.evaluate(() => window.__shortcuts), [
    { shortcut: 'Ctrl+Shift+KeyM', state: 'Pressed' },
    { shortcut: 'Ctrl+Shift+KeyM', state: 'Released' },
  ]);

  await invoke(page, 'globalShortcut.unregister', { shortcuts: ['Ctrl+Shift+KeyM'] });
  press('ctrl+shift+m');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate(() => window.__shortcuts.length), 2);
});

test('a shortcut text that names no real key is refused and nothing is registered', async () => {
  const refused = await invoke(host.page, 'globalShortcut.register', { shortcuts: ['Ctrl+F5', 'Ctrl+Banana'] });
  assert.equal(refused.ok, false);
  assert.match(refused.value, /Ctrl\+Banana/);
  assert.deepEqual(await invoke(host.page, 'globalShortcut.isRegistered', { shortcut: 'Ctrl+F5' }), {
    ok: true,
    value: false,
  });
});
