// The client's live connection in a plain browser against the local service: it connects after
// the workspace loads and other members see the user come online; a service restart shows the
// reconnecting banner and the client comes back by itself; after the reconnect attempts give up
// the banner offers a manual reconnect that works.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login as loginAt, openSignedIn as openAt, waitForAsync } from '../lib/session.mjs';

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

const login = (identifier) => loginAt(service.origin, identifier);
const openSignedIn = (auth) => openAt(service.origin, auth);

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
