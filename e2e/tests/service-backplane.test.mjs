// Two service nodes on one PostgreSQL database joined by a Redis backplane: what is posted
// through one node reaches clients on the other, in order and once; typing and kicks cross
// nodes; and when Redis goes, clients are sent to reconnect and get through again once it is
// back. A join is answered once the node hears the group, so nothing here waits for Redis.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { HttpTransportType, HubConnectionBuilder, LogLevel } from '@microsoft/signalr';
import WebSocket from 'ws';

import { api, registerUser } from '../lib/accounts.mjs';
import { startNodes } from '../lib/nodes.mjs';
import { postgresMissing, startPostgres } from '../lib/postgres.mjs';
import { redisMissing, startRedis } from '../lib/redis.mjs';
import { waitForAsync } from '../lib/session.mjs';

const missing = postgresMissing() ?? redisMissing();

function hubFor(origin, token) {
  return new HubConnectionBuilder()
    .withUrl(`${origin}/hubs/chat`, { accessTokenFactory: () => token, transport: HttpTransportType.WebSockets })
    .withAutomaticReconnect({ nextRetryDelayInMilliseconds: () => 250 })
    .configureLogging(LogLevel.None)
    .build();
}

function nextEvent(hub, name, matches = () => true) {
  return new Promise((resolve) => {
    const handler = (payload) => {
      if (!matches(payload)) return;
      hub.off(name, handler);
      resolve(payload);
    };
    hub.on(name, handler);
  });
}

/** The HTTP status a WebSocket upgrade to the hub is answered with (101 when it opens). */
function upgradeStatus(origin, connectionToken, accessToken) {
  const url = `${origin.replace('http', 'ws')}/hubs/chat?id=${encodeURIComponent(connectionToken)}&access_token=${encodeURIComponent(accessToken)}`;
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url);
    socket.once('open', () => {
      socket.close();
      resolve(101);
    });
    socket.once('unexpected-response', (_request, response) => {
      resolve(response.statusCode);
      socket.terminate();
    });
    socket.once('error', (error) => {
      if (!String(error).includes('Unexpected server response')) reject(error);
    });
  });
}

function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * fraction) - 1)];
}

describe('two service nodes on a Redis backplane', { skip: missing ?? false }, () => {
  let redis;
  let postgres;
  let cluster;
  let nodeA;
  let nodeB;
  let owner;
  let member;
  let server;
  let general;
  const hubs = [];

  const post = (content, token = owner.accessToken) =>
    api(nodeA.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token,
      body: { content, replyToMessageId: null, attachments: [] },
    });

  const connect = async (origin, token) => {
    const hub = hubFor(origin, token);
    hubs.push(hub);
    await hub.start();
    return hub;
  };

  before(async () => {
    redis = await startRedis();
    postgres = await startPostgres();
    cluster = await startNodes({ database: postgres.createDatabase(), backplane: redis.url });
    [nodeA, nodeB] = cluster.nodes;
    owner = await registerUser(nodeA.origin, { displayName: 'Owner On A' });
    member = await registerUser(nodeB.origin, { displayName: 'Member On B' });
    const created = await api(nodeA.origin, '/api/servers', {
      method: 'POST',
      token: owner.accessToken,
      body: { name: 'Two Nodes' },
    });
    server = created.body;
    const channels = await api(nodeA.origin, `/api/servers/${server.id}/channels`, { token: owner.accessToken });
    general = channels.body.find((c) => c.type === 'text');
    const invite = await api(nodeA.origin, `/api/servers/${server.id}/invites`, {
      method: 'POST',
      token: owner.accessToken,
      body: { expiresInHours: 24, isUnlimited: true },
    });
    const joined = await api(nodeB.origin, `/api/invites/${invite.body.code}/join`, {
      method: 'POST',
      token: member.accessToken,
    });
    assert.equal(joined.status, 200);
  });

  after(async () => {
    await Promise.all(hubs.map((hub) => hub.stop().catch(() => {})));
    await cluster?.stop();
    await postgres?.stop();
    await redis?.stop();
  });

  test('a client on node B receives 200 messages posted through node A at 50/s in order, once', async () => {
    const receiver = await connect(nodeB.origin, member.accessToken);
    await receiver.invoke('JoinServer', server.id);

    const count = 200;
    const sentAt = new Map();
    const arrivals = [];
    receiver.on('NewMessage', (message) => {
      if (message.content.startsWith('cross ')) arrivals.push({ content: message.content, at: performance.now() });
    });
    const answers = [];
    for (let i = 0; i < count; i += 1) {
      const content = `cross ${i}`;
      sentAt.set(content, performance.now());
      answers.push(post(content));
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const statuses = (await Promise.all(answers)).map((answer) => answer.status);
    assert.ok(
      statuses.every((status) => status === 201),
      JSON.stringify(statuses),
    );
    await waitForAsync(async () => arrivals.length >= count, `${count} messages on node B`);
    await new Promise((resolve) => setTimeout(resolve, 200)); // nothing comes twice
    assert.deepEqual(
      arrivals.map((a) => a.content),
      Array.from({ length: count }, (_, i) => `cross ${i}`),
    );
    const latencies = arrivals.map((a) => a.at - sentAt.get(a.content));
    const p99 = percentile(latencies, 0.99);
    console.log(
      `cross-node delivery: p50 ${percentile(latencies, 0.5).toFixed(1)} ms, p99 ${p99.toFixed(1)} ms over ${count}`,
    );
    assert.ok(p99 <= 100, `p99 ${p99.toFixed(1)} ms`);
  });

  test('typing on node B shows on node A', async () => {
    const watcher = await connect(nodeA.origin, owner.accessToken);
    const typist = await connect(nodeB.origin, member.accessToken);
    await watcher.invoke('JoinServer', server.id);
    await watcher.invoke('JoinChannel', general.id);
    const typing = nextEvent(watcher, 'TypingStarted', (event) => event.userId === member.user.id);
    await typist.invoke('StartTyping', general.id);
    const event = await typing;
    assert.equal(event.channelId, general.id);
    assert.equal(event.displayName, 'Member On B');
  });

  test('a kick through node A silences the kicked user on node B', async () => {
    const kicked = await connect(nodeB.origin, member.accessToken);
    await kicked.invoke('JoinServer', server.id);
    await kicked.invoke('JoinChannel', general.id);
    const watcher = await connect(nodeA.origin, owner.accessToken);
    await watcher.invoke('JoinServer', server.id);
    const heard = [];
    kicked.on('NewMessage', (message) => heard.push(message.content));
    const removed = nextEvent(kicked, 'ServerRemoved');

    const kick = await api(nodeA.origin, `/api/servers/${server.id}/members/${member.user.id}`, {
      method: 'DELETE',
      token: owner.accessToken,
    });
    assert.equal(kick.status, 204);
    assert.equal((await removed).serverId, server.id);
    const after = nextEvent(watcher, 'NewMessage', (message) => message.content === 'after the kick');
    assert.equal((await post('after the kick')).status, 201);
    await after; // the owner's node has it, so node B has been handed it too
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.ok(!heard.includes('after the kick'), JSON.stringify(heard));
  });

  test('losing Redis sends clients to reconnect, and they get through once it is back', async () => {
    const client = await connect(nodeB.origin, owner.accessToken);
    await client.invoke('JoinServer', server.id);
    let reconnecting = false;
    client.onreconnecting(() => {
      reconnecting = true;
    });
    const reconnected = new Promise((resolve) => client.onreconnected(resolve));

    await redis.kill();
    await waitForAsync(async () => reconnecting, 'the client told to reconnect');
    // While Redis is away the node takes no hub connections: they would hear nothing.
    const negotiated = await api(nodeB.origin, '/hubs/chat/negotiate?negotiateVersion=1', {
      method: 'POST',
      token: owner.accessToken,
    });
    assert.equal(await upgradeStatus(nodeB.origin, negotiated.body.connectionToken, owner.accessToken), 503);
    await redis.restart();
    await reconnected;
    await client.invoke('JoinServer', server.id);
    const back = nextEvent(client, 'NewMessage', (message) => message.content === 'after Redis returned');
    assert.equal((await post('after Redis returned')).status, 201);
    await back;
  });
});
