// The client's live connection in a plain browser against the local service: it connects after
// the workspace loads and other members see the user come online; a service restart shows the
// reconnecting banner and the client comes back by itself; after the reconnect attempts give up
// the banner offers a manual reconnect that works.

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { api } from '../lib/accounts.mjs';
import { collectConsole, launchBrowser } from '../lib/browser.mjs';
import { startService } from '../lib/service.mjs';

const clientDist = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'client', 'dist');
const DEMO_PASSWORD = 'murmika-demo';

let service;
let port;
let dataDir;

async function restartService() {
  service = await startService({ staticDir: clientDist, dataDir, port });
}

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  port = Number(new URL(service.origin).port);
  dataDir = service.dataDir;
});
after(async () => {
  await service?.stop();
  const { rm } = await import('node:fs/promises');
  await rm(dataDir, { recursive: true, force: true });
});

async function login(identifier) {
  const answer = await api(service.origin, '/api/auth/login', {
    method: 'POST',
    body: { identifier, password: DEMO_PASSWORD },
  });
  assert.equal(answer.status, 200, `login ${identifier}: ${JSON.stringify(answer.body)}`);
  return answer.body;
}

/** Opens the client signed in as `auth` and waits for the workspace. */
async function openSignedIn(auth) {
  const browser = await launchBrowser({ locale: 'en-US' });
  browser.console = collectConsole(browser.page);
  await browser.page.addInitScript((session) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('accessToken', session.accessToken);
    localStorage.setItem('refreshToken', session.refreshToken);
    localStorage.setItem('user', JSON.stringify(session.user));
  }, auth);
  await browser.page.goto(`${service.origin}/`);
  return browser;
}

async function waitForAsync(check, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

const banner = (page, tag) => page.getByRole('status').filter({ hasText: tag });

describe('live connection', () => {
  it('comes online for other members once the workspace has loaded, and goes offline when closed', async () => {
    const ayse = await login('ayse');
    const mert = await login('mert');
    const servers = await api(service.origin, '/api/servers', { token: mert.accessToken });
    assert.equal(servers.status, 200);
    const serverId = servers.body[0].id;
    const statusOfAyse = async () => {
      const members = await api(service.origin, `/api/servers/${serverId}/members`, { token: mert.accessToken });
      return members.body.find((member) => member.userId === ayse.user.id)?.status;
    };
    assert.equal(await statusOfAyse(), 'offline');

    const client = await openSignedIn(ayse);
    try {
      await client.page.getByText('Channel area is waiting').waitFor();
      await waitForAsync(async () => (await statusOfAyse()) === 'online', 'Ayşe to come online');
      // Connected: no banner, and joining the first server and measuring latency raised no warning.
      await client.page.waitForFunction(() => !document.querySelector('.connection-banner'));
      await client.page.waitForTimeout(500);
      assert.deepEqual(
        client.console.filter((line) => line.includes('[signalr]')),
        [],
      );
    } finally {
      await client.close();
    }
    await waitForAsync(async () => (await statusOfAyse()) === 'offline', 'Ayşe to go offline after closing the client');
  });

  it('shows the reconnecting banner while the service restarts and reconnects by itself', async () => {
    const client = await openSignedIn(await login('ayse'));
    const { page } = client;
    try {
      await page.getByText('Channel area is waiting').waitFor();
      await page.waitForFunction(() => !document.querySelector('.connection-banner'));
      await service.stop({ keepData: true });
      await banner(page, 'sync').waitFor({ timeout: 10000 });
      await restartService();
      await page.waitForFunction(() => !document.querySelector('.connection-banner'), null, { timeout: 20000 });
    } finally {
      await client.close();
    }
  });

  it('offers a manual reconnect once the automatic attempts gave up', async () => {
    const client = await openSignedIn(await login('mert'));
    const { page } = client;
    try {
      await page.getByText('Channel area is waiting').waitFor();
      await page.waitForFunction(() => !document.querySelector('.connection-banner'));
      await service.stop({ keepData: true });
      // Attempts after 0, 1, 3, 5 and 10 seconds, then the connection is given up.
      const offline = banner(page, 'offline');
      await offline.waitFor({ timeout: 40000 });
      await restartService();
      await offline.getByRole('button', { name: 'Reconnect' }).click();
      await page.waitForFunction(() => !document.querySelector('.connection-banner'), null, { timeout: 20000 });
    } finally {
      await client.close();
    }
  });
});
