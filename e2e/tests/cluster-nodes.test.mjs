// Two service nodes behind HAProxy act as one service: whatever one node hands out (tokens,
// upload forms, stored files) works on the other, and the balancer only sends traffic to nodes
// whose health says so.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { api, registerUser } from '../lib/accounts.mjs';
import { startCluster } from '../lib/cluster.mjs';

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

/** The same address on another node (links are made with the balancer's origin). */
const through = (node, url) => `${node.origin}${new URL(url).pathname}${new URL(url).search}`;

describe('a cluster of two nodes', () => {
  let cluster;
  let a;
  let b;
  before(async () => {
    cluster = await startCluster();
    [a, b] = cluster.nodes;
  });
  after(async () => {
    await cluster?.stop();
  });

  test('the balancer spreads requests over healthy nodes, each naming itself', async () => {
    const seen = new Set();
    for (let i = 0; i < 6; i += 1) {
      const health = await api(cluster.origin, '/api/health');
      assert.equal(health.status, 200);
      seen.add(health.body.node);
    }
    assert.deepEqual([...seen].sort(), ['node-1', 'node-2']);
  });

  test('tokens from one node are valid on the other', async () => {
    const { accessToken, refreshToken, user } = await registerUser(a.origin);
    const me = await api(b.origin, '/api/users/me', { token: accessToken });
    assert.deepEqual([me.status, me.body.id], [200, user.id]);
    const refreshed = await api(b.origin, '/api/auth/refresh', { method: 'POST', body: { token: refreshToken } });
    assert.equal(refreshed.status, 200);
    const again = await api(a.origin, '/api/users/me', { token: refreshed.body.accessToken });
    assert.deepEqual([again.status, again.body.id], [200, user.id]);
    // Used once, on whichever node.
    const replay = await api(a.origin, '/api/auth/refresh', { method: 'POST', body: { token: refreshToken } });
    assert.equal(replay.status, 401);
  });

  test('a file uploaded through one node is completed and downloaded through the other', async () => {
    const { accessToken } = await registerUser(a.origin);
    const session = await api(a.origin, '/api/users/me/avatar/upload-session', {
      method: 'POST',
      token: accessToken,
      body: { fileName: 'me.png', contentType: 'image/png', size: png.length },
    });
    assert.equal(session.status, 200);
    assert.ok(session.body.uploadUrl.startsWith(cluster.origin), 'links go through the balancer');
    const form = new FormData();
    for (const [name, value] of Object.entries(session.body.fields)) form.append(name, value);
    form.append('file', new Blob([png], { type: 'image/png' }), 'me.png');
    // The form was signed by node A; node B takes it.
    const posted = await fetch(through(b, session.body.uploadUrl), { method: 'POST', body: form });
    assert.equal(posted.status, 204);
    const completed = await api(a.origin, '/api/users/me/avatar/complete', {
      method: 'POST',
      token: accessToken,
      body: { objectKey: session.body.objectKey },
    });
    assert.equal(completed.status, 200);
    for (const node of [a, b]) {
      const served = await fetch(through(node, completed.body.avatarUrl));
      assert.equal(served.status, 200, node.id);
      assert.deepEqual(Buffer.from(await served.arrayBuffer()), png, node.id);
    }
    const balanced = await fetch(completed.body.avatarUrl);
    assert.equal(balanced.status, 200);
  });

  test('a draining node leaves the balancer before its connections close', async () => {
    await a.service.stop({ keepData: true });
    await cluster.balancer.waitForStates({ 'node-1': 'DOWN', 'node-2': 'UP' }, 5000);
    for (let i = 0; i < 4; i += 1) {
      const health = await api(cluster.origin, '/api/health');
      assert.deepEqual([health.status, health.body.node], [200, 'node-2']);
    }
    await a.restart();
    await cluster.balancer.waitForStates({ 'node-1': 'UP', 'node-2': 'UP' });
  });
});
