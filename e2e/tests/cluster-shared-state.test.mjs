// What the nodes of a cluster keep together in Redis: the sign-in throttle (a guesser gets one
// allowance, not one per node) and presence (online while connected to any node; a dead node's
// users go offline; a starting node marks nobody offline).

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { HttpTransportType, HubConnectionBuilder, LogLevel } from '@microsoft/signalr';

import { api } from '../lib/accounts.mjs';
import { startCluster } from '../lib/cluster.mjs';
import { login, waitForAsync } from '../lib/session.mjs';

const hubOn = async (origin, token) => {
  const hub = new HubConnectionBuilder()
    .withUrl(`${origin}/hubs/chat`, { accessTokenFactory: () => token, transport: HttpTransportType.WebSockets })
    .configureLogging(LogLevel.None)
    .build();
  await hub.start();
  return hub;
};

describe('state shared by the nodes of a cluster', () => {
  let cluster;
  let a;
  let b;
  let serverId;
  let mert;
  let ayse;
  const statusOf = async (node, userId) => {
    const members = await api(node.origin, `/api/servers/${serverId}/members`, { token: mert.accessToken });
    return members.body.find((member) => member.userId === userId)?.status;
  };
  before(async () => {
    cluster = await startCluster({ demo: true });
    [a, b] = cluster.nodes;
    ayse = await login(a.origin, 'ayse');
    mert = await login(b.origin, 'mert');
    serverId = (await api(a.origin, '/api/servers', { token: mert.accessToken })).body[0].id;
  });
  after(async () => {
    await cluster?.stop();
  });

  test('a guesser gets one sign-in allowance across all nodes', async () => {
    const guess = (node) =>
      api(node.origin, '/api/auth/login', { method: 'POST', body: { identifier: 'ayse', password: 'wrong guess' } });
    const statuses = [];
    for (let i = 0; i < 6; i += 1) statuses.push((await guess(i % 2 ? a : b)).status);
    assert.deepEqual(statuses, [401, 401, 401, 401, 401, 401]);
    for (const node of [a, b]) assert.equal((await guess(node)).status, 429, node.id);
    // Through the balancer too: the client is the same whichever node answers.
    assert.equal((await guess({ origin: cluster.origin })).status, 429);
  });

  test('online while connected to any node, offline once the last one anywhere goes', async () => {
    const onA = await hubOn(a.origin, ayse.accessToken);
    const onB = await hubOn(b.origin, ayse.accessToken);
    await waitForAsync(async () => (await statusOf(b, ayse.user.id)) === 'online', 'Ayşe online');
    await onA.stop();
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await statusOf(a, ayse.user.id), 'online', 'still connected through node-2');
    await onB.stop();
    await waitForAsync(async () => (await statusOf(a, ayse.user.id)) === 'offline', 'Ayşe offline');
  });

  test('a killed node’s users go offline; a node starting marks nobody offline', async () => {
    const onB = await hubOn(b.origin, mert.accessToken);
    const onA = await hubOn(a.origin, ayse.accessToken);
    onA.onclose(() => {});
    await waitForAsync(async () => (await statusOf(b, ayse.user.id)) === 'online', 'Ayşe online');
    await a.kill();
    // Silent for 10 s, then taken over by the surviving node.
    await waitForAsync(async () => (await statusOf(b, ayse.user.id)) === 'offline', 'Ayşe offline', 20000);
    await a.restart();
    assert.equal(await statusOf(a, mert.user.id), 'online', 'Mert, connected to node-2, stays online');
    await onB.stop();
  });
});
