// Voice across service nodes: three nodes behind HAProxy, each with a media server node of its
// own, the media nodes sharing the cluster's Redis and sending their webhooks through the
// balancer (round robin, so every node applies some). Two members on two nodes, each signalled
// by a different media node, hear each other; every node shows the same roster as people join
// and leave; killing the node that holds the roster lease hands it to another within 10 s and
// the rosters stay true.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { api } from '../lib/accounts.mjs';
import { startCluster } from '../lib/cluster.mjs';
import { demoVoiceChannel } from '../lib/demoCommunity.mjs';
import { redisCommand } from '../lib/redis.mjs';
import { clientDist, login, waitForAsync } from '../lib/session.mjs';
import { joinThroughPanel } from '../lib/voiceCall.mjs';
import { hears, openProbedClient } from '../lib/voiceProbe.mjs';

const leaseKey = 'murmika:voice:leader';

describe('voice across service nodes', () => {
  let cluster;
  let leader;
  let ayseNode;
  let mertNode;
  let ayse;
  let mert;
  let serverId;
  let voiceChannelId;
  const browsers = [];

  /** Which node holds the roster lease now (null while nobody does). */
  const leaseHolder = async () => (await redisCommand(cluster.redis.port, 'GET', leaseKey)) ?? null;
  /** Who each node lists in the voice channel. */
  const rosters = async (nodes) =>
    Promise.all(
      nodes.map(async (node) => {
        const state = await api(node.origin, `/api/servers/${serverId}/voice-state`, { token: ayse.accessToken });
        assert.equal(state.status, 200, JSON.stringify(state.body));
        const channel = state.body.find((c) => c.channelId === voiceChannelId);
        return channel.participants.map((p) => p.userId).sort();
      }),
    );
  const everyNodeLists = async (nodes, userIds, what) =>
    waitForAsync(
      async () => (await rosters(nodes)).every((list) => JSON.stringify(list) === JSON.stringify([...userIds].sort())),
      what,
      20000,
    );
  const webhooksApplied = (node) =>
    node.service
      .output()
      .split('\n')
      .filter((line) => line.includes('/api/voice/media-events')).length;

  before(async () => {
    cluster = await startCluster({ nodes: 3, demo: true, staticDir: clientDist, voice: true, accessLog: true });
    const holder = await waitForAsync(() => leaseHolder(), 'a node to hold the roster lease');
    leader = cluster.nodes.find((node) => node.id === holder);
    // The two members use the other two nodes, and so two different media nodes.
    [ayseNode, mertNode] = cluster.nodes.filter((node) => node !== leader);
    ayse = await login(ayseNode.origin, 'ayse');
    mert = await login(mertNode.origin, 'mert');
    ({ serverId, channelId: voiceChannelId } = await demoVoiceChannel(ayseNode.origin, ayse.accessToken));
  });

  after(async () => {
    for (const browser of browsers) await browser.close();
    await cluster?.stop();
  });

  test('members on two nodes, signalled by two media nodes, hear each other; every node keeps the roster', async () => {
    const grants = await Promise.all([
      api(ayseNode.origin, `/api/channels/${voiceChannelId}/voice/join`, { method: 'POST', token: ayse.accessToken }),
      api(mertNode.origin, `/api/channels/${voiceChannelId}/voice/join`, { method: 'POST', token: mert.accessToken }),
    ]);
    assert.deepEqual(
      grants.map((g) => g.body.url),
      [ayseNode.mediaUrl, mertNode.mediaUrl],
    );
    assert.notEqual(ayseNode.mediaUrl, mertNode.mediaUrl);
    // Those grants were never used: leave again before the clients join for real.
    await api(ayseNode.origin, `/api/channels/${voiceChannelId}/voice/leave`, {
      method: 'POST',
      token: ayse.accessToken,
    });
    await api(mertNode.origin, `/api/channels/${voiceChannelId}/voice/leave`, {
      method: 'POST',
      token: mert.accessToken,
    });

    const a = await openProbedClient(ayseNode.origin, ayse, browsers);
    const m = await openProbedClient(mertNode.origin, mert, browsers);
    await joinThroughPanel(a.page, voiceChannelId);
    await joinThroughPanel(m.page, voiceChannelId);
    await a.page.getByTestId(`voice-card-${mert.user.id}`).waitFor({ timeout: 20000 });
    await m.page.getByTestId(`voice-card-${ayse.user.id}`).waitFor({ timeout: 20000 });
    await hears(a.page, mert.user.id, 'ayse hears mert');
    await hears(m.page, ayse.user.id, 'mert hears ayse');

    await everyNodeLists(cluster.nodes, [ayse.user.id, mert.user.id], 'both members on every node');
    // Each member's roster row on the other's node, through the backplane.
    await a.page.getByTestId(`voice-roster-${mert.user.id}`).waitFor({ timeout: 20000 });

    // Mert leaves and comes back: every node follows, whichever received the webhook.
    await m.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await everyNodeLists(cluster.nodes, [ayse.user.id], 'mert gone on every node');
    await a.page.getByTestId(`voice-roster-${mert.user.id}`).waitFor({ state: 'detached', timeout: 20000 });
    await joinThroughPanel(m.page, voiceChannelId);
    await everyNodeLists(cluster.nodes, [ayse.user.id, mert.user.id], 'mert back on every node');
    // The balancer spread the media servers' webhooks: more than one node applied them.
    assert.ok(cluster.nodes.filter((node) => webhooksApplied(node) > 0).length >= 2, 'webhooks reached one node only');
  });

  test('killing the roster leader hands the lease to another node within 10 s; rosters stay true', async () => {
    const [a, m] = browsers;
    const killedAt = Date.now();
    await leader.kill();
    const next = await waitForAsync(
      async () => {
        const holder = await leaseHolder();
        return holder && holder !== leader.id ? holder : null;
      },
      'another node to take the roster lease',
      12000,
    );
    const movedMs = Date.now() - killedAt;
    console.log(`roster lease moved from ${leader.id} to ${next} in ${movedMs} ms`);
    assert.ok(movedMs <= 10000, `the lease took ${movedMs} ms to move`);

    const survivors = [ayseNode, mertNode];
    await everyNodeLists(survivors, [ayse.user.id, mert.user.id], 'both members still listed');
    await hears(m.page, ayse.user.id, 'mert still hears ayse');
    await m.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await everyNodeLists(survivors, [ayse.user.id], 'mert gone after the leader died');
    await a.page.getByTestId(`voice-roster-${mert.user.id}`).waitFor({ state: 'detached', timeout: 20000 });
    await joinThroughPanel(m.page, voiceChannelId);
    await everyNodeLists(survivors, [ayse.user.id, mert.user.id], 'mert back after the leader died');
    await hears(a.page, mert.user.id, 'ayse hears mert again');
  });
});
