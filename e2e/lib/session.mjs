// Signed-in browser sessions for end-to-end tests: sign a demo (or freshly registered) user in
// through the API and open the client with that session already stored, so a test starts in the
// workspace instead of on the sign-in screen.

import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { api } from './accounts.mjs';
import { collectConsole, launchBrowser } from './browser.mjs';

export const DEMO_PASSWORD = 'murmika-demo';

/** The client build the service serves in browser tests; MURMIKA_CLIENT_DIST points elsewhere. */
export const clientDist =
  process.env.MURMIKA_CLIENT_DIST ??
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'client', 'dist');

/** Signs `identifier` in through the API; returns `{ accessToken, refreshToken, user }`. */
export async function login(origin, identifier, password = DEMO_PASSWORD) {
  const answer = await api(origin, '/api/auth/login', {
    method: 'POST',
    body: { identifier, password },
  });
  assert.equal(answer.status, 200, `login ${identifier}: ${JSON.stringify(answer.body)}`);
  return answer.body;
}

/**
 * Opens the client served at `origin` signed in as `auth` (the answer of login) and waits until
 * the workspace has replaced the loading card. `path` is the address opened (the root by
 * default); other options go to launchBrowser.
 * @returns the launchBrowser result plus `console` (collected console lines).
 */
export async function openSignedIn(origin, auth, { path: address = '/', ...options } = {}) {
  const browser = await launchBrowser({ locale: 'en-US', ...options });
  browser.console = collectConsole(browser.page);
  await browser.page.addInitScript((session) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('accessToken', session.accessToken);
    localStorage.setItem('refreshToken', session.refreshToken);
    localStorage.setItem('user', JSON.stringify(session.user));
  }, auth);
  await browser.page.goto(`${origin}${address}`);
  await browser.page.waitForSelector('.loading-card', { state: 'detached', timeout: 20000 });
  return browser;
}

/** Polls an async check until it returns a truthy value; fails with `what` after the timeout. */
export async function waitForAsync(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
