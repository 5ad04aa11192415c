// Failover as two people see it: both are in #general through the balancer, on the same node,
// when that node is killed (kill -9). Within 15 s both are connected again through the other
// node, and every message posted before, during and after the kill shows exactly once in both
// windows: the client's catch-up fills what live delivery missed, without repeats.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { api } from '../lib/accounts.mjs';
import { startCluster } from '../lib/cluster.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

let cluster;
let general;
let mert;
const windows = [];

const timeline = (page) => page.getByTestId('message-scroller');
const shownTimes = (page, text) => timeline(page).getByText(text, { exact: true }).count();
const connected = (page) => page.evaluate(() => !document.querySelector('.connection-banner'));

async function openChannel(auth) {
  const client = await openSignedIn(cluster.origin, auth);
  await client.page.getByTestId(`channel-row-${general.id}`).click();
  await client.page.getByTestId('message-scroller').waitFor();
  await client.page.waitForFunction(() => !document.querySelector('.connection-banner'));
  windows.push(client);
  return client;
}

/** Posts through the balancer; answers whether the service said it stored the message. */
async function post(content) {
  try {
    const answer = await api(cluster.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token: mert.accessToken,
      body: { content },
    });
    return answer.status === 201 || answer.status === 200;
  } catch {
    return false;
  }
}

before(async () => {
  cluster = await startCluster({ demo: true, staticDir: clientDist });
  // Both people land on node-1: node-2 takes no new connections while they open the client.
  await cluster.balancer.setServerState('node-2', 'maint');
  await cluster.balancer.waitForStates({ 'node-2': 'MAINT' });
  const ayse = await login(cluster.origin, 'ayse');
  mert = await login(cluster.origin, 'mert');
  const servers = await api(cluster.origin, '/api/servers', { token: ayse.accessToken });
  const channels = await api(cluster.origin, `/api/servers/${servers.body[0].id}/channels`, {
    token: ayse.accessToken,
  });
  general = channels.body.find((channel) => channel.name === 'general');
  await openChannel(ayse);
  await openChannel(mert);
  await cluster.balancer.setServerState('node-2', 'ready');
  await cluster.balancer.waitForStates({ 'node-1': 'UP', 'node-2': 'UP' });
});
after(async () => {
  for (const client of windows) await client.close();
  await cluster?.stop();
});

describe('failover between nodes', () => {
  it('after kill -9 of their node both people are back within 15 s and see every message once', async (t) => {
    const run = Date.now();
    const stored = [];
    const uncertain = [];
    const postNumbered = async (phase, count) => {
      for (let i = 0; i < count; i += 1) {
        const text = `Failover ${run} ${phase} ${i}`;
        ((await post(text)) ? stored : uncertain).push(text);
        await new Promise((resolve) => setTimeout(resolve, 150));
      }
    };
    await postNumbered('before', 4);
    const posting = postNumbered('during', 10);
    await new Promise((resolve) => setTimeout(resolve, 500));
    const killedAt = Date.now();
    await cluster.nodes[0].kill();
    await posting;

    // Connected again: no banner, and a message from each window arrives live in the other.
    await waitForAsync(
      async () => (await Promise.all(windows.map(({ page }) => connected(page)))).every(Boolean),
      'both windows to be connected again',
      15000,
    );
    for (const [index, { page }] of windows.entries()) {
      const text = `Failover ${run} after from window ${index}`;
      const input = page.getByTestId('composer-input');
      await input.fill(text);
      await input.press('Enter');
      stored.push(text);
    }
    for (const { page } of windows) {
      await timeline(page)
        .getByText(`Failover ${run} after from window 1`, { exact: true })
        .waitFor({ timeout: Math.max(1000, 15000 - (Date.now() - killedAt)) });
    }
    const back = Date.now() - killedAt;
    assert.ok(back <= 15000, `back after ${back} ms`);
    t.diagnostic(`both connected again and delivering ${back} ms after the kill`);
    await postNumbered('after', 3);

    assert.ok(stored.length >= 15, `most posts were stored: ${uncertain.join(', ')}`);
    for (const [index, { page }] of windows.entries()) {
      await waitForAsync(
        async () => {
          for (const text of stored) if ((await shownTimes(page, text)) !== 1) return false;
          return true;
        },
        `every stored message once in window ${index}`,
        10000,
      );
      // A post whose answer was lost with the node may or may not have been stored: never twice.
      for (const text of uncertain) assert.ok((await shownTimes(page, text)) <= 1, text);
    }
  });
});
