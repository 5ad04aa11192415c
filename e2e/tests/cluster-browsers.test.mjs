// Two people in #general through the balancer, each on a different node: what one writes appears
// live in the other's window, carried between the nodes by the backplane.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { api } from '../lib/accounts.mjs';
import { startCluster } from '../lib/cluster.mjs';
import { clientDist, login, openSignedIn } from '../lib/session.mjs';

let cluster;
let general;
const windows = [];

/** Opens the client through the balancer while only `node` takes new connections. */
async function openOn(node, auth) {
  const others = cluster.nodes.filter((other) => other !== node);
  for (const other of others) await cluster.balancer.setServerState(other.id, 'maint');
  await cluster.balancer.waitForStates(Object.fromEntries(others.map((other) => [other.id, 'MAINT'])));
  const client = await openSignedIn(cluster.origin, auth);
  await client.page.getByTestId(`channel-row-${general.id}`).click();
  await client.page.getByTestId('message-scroller').waitFor();
  await client.page.waitForFunction(() => !document.querySelector('.connection-banner'));
  for (const other of others) await cluster.balancer.setServerState(other.id, 'ready');
  windows.push(client);
  return client;
}

before(async () => {
  cluster = await startCluster({ demo: true, staticDir: clientDist });
  const ayse = await login(cluster.origin, 'ayse');
  const mert = await login(cluster.origin, 'mert');
  const servers = await api(cluster.origin, '/api/servers', { token: ayse.accessToken });
  const channels = await api(cluster.origin, `/api/servers/${servers.body[0].id}/channels`, {
    token: ayse.accessToken,
  });
  general = channels.body.find((channel) => channel.name === 'general');
  await openOn(cluster.nodes[0], ayse);
  await openOn(cluster.nodes[1], mert);
  await cluster.balancer.waitForStates({ 'node-1': 'UP', 'node-2': 'UP' });
});
after(async () => {
  for (const client of windows) await client.close();
  await cluster?.stop();
});

describe('two people on two nodes', () => {
  it('see each other’s messages live', async () => {
    const run = Date.now();
    for (const [index, { page }] of windows.entries()) {
      const text = `Across nodes ${run} from window ${index}`;
      const input = page.getByTestId('composer-input');
      await input.fill(text);
      await input.press('Enter');
      for (const other of windows) {
        await other.page.getByTestId('message-scroller').getByText(text, { exact: true }).waitFor({ timeout: 10000 });
      }
    }
    for (const { page } of windows) {
      for (const index of [0, 1]) {
        const shown = await page
          .getByTestId('message-scroller')
          .getByText(`Across nodes ${run} from window ${index}`, { exact: true })
          .count();
        assert.equal(shown, 1);
      }
    }
  });
});
