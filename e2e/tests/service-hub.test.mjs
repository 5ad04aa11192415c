import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { HttpTransportType, HubConnectionBuilder, HubConnectionState, LogLevel } from '@microsoft/signalr';
import WebSocket from 'ws';

import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';

function connection(origin, tokenFactory, { reconnect = false } = {}) {
  let builder = new HubConnectionBuilder()
    .withUrl(`${origin}/hubs/chat`, { accessTokenFactory: tokenFactory, transport: HttpTransportType.WebSockets })
    .configureLogging(LogLevel.None);
  if (reconnect) builder = builder.withAutomaticReconnect([0, 300, 1000, 2000, 4000]);
  return builder.build();
}

function nextEvent(hub, name) {
  return new Promise((resolve) => {
    const handler = (...args) => {
      hub.off(name, handler);
      resolve(args);
    };
    hub.on(name, handler);
  });
}

/** Opens a raw WebSocket through negotiation, for sending what no real client would. */
async function rawSocket(origin, token) {
  const negotiate = await api(origin, '/hubs/chat/negotiate?negotiateVersion=1', { method: 'POST', token });
  assert.equal(negotiate.status, 200);
  const url = `${origin.replace('http', 'ws')}/hubs/chat?id=${encodeURIComponent(negotiate.body.connectionToken)}&access_token=${encodeURIComponent(token)}`;
  const socket = new WebSocket(url);
  const received = [];
  socket.on('message', (data) => received.push(String(data)));
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  socket.send('{"protocol":"json","version":1}\x1e');
  return { socket, received, closed: new Promise((resolve) => socket.once('close', resolve)) };
}

describe('service hub', () => {
  let service;
  let alice;
  let bob;
  before(async () => {
    service = await startService();
    alice = await registerUser(service.origin);
    bob = await registerUser(service.origin);
  });
  after(async () => {
    await service?.stop();
  });

  test('negotiate answers the WebSockets transport and refuses without a token', async () => {
    const ok = await api(service.origin, '/hubs/chat/negotiate?negotiateVersion=1', { method: 'POST', token: alice.accessToken });
    assert.equal(ok.status, 200);
    assert.equal(ok.body.negotiateVersion, 1);
    assert.ok(ok.body.connectionId && ok.body.connectionToken);
    assert.deepEqual(ok.body.availableTransports, [{ transport: 'WebSockets', transferFormats: ['Text'] }]);
    const refused = await api(service.origin, '/hubs/chat/negotiate?negotiateVersion=1', { method: 'POST' });
    assert.equal(refused.status, 401);
  });

  test('a client connects with a token and a method round trip completes', async () => {
    let calls = 0;
    const hub = connection(service.origin, () => {
      calls += 1;
      return alice.accessToken;
    });
    await hub.start();
    assert.equal(hub.state, HubConnectionState.Connected);
    assert.equal(await hub.invoke('Ping'), null);
    await assert.rejects(hub.invoke('NoSuchMethod'), /Unknown hub method/);
    assert.ok(calls >= 1);
    await hub.stop();
  });

  test('a bad token is refused', async () => {
    for (const token of ['garbage', '', `${alice.accessToken}x`]) {
      const hub = connection(service.origin, () => token);
      await assert.rejects(hub.start(), /401|Unauthorized/);
    }
  });

  test('presence: others in the audience hear status changes; going away shows offline', async () => {
    const aliceHub = connection(service.origin, () => alice.accessToken);
    await aliceHub.start();
    // A second connection of the same user is in the same user group and sees the change.
    const aliceSecond = connection(service.origin, () => alice.accessToken);
    const heard = nextEvent(aliceSecond, 'PresenceChanged');
    await aliceSecond.start();
    await api(service.origin, '/api/users/me', { method: 'PATCH', token: alice.accessToken, body: { status: 'idle' } });
    const [event] = await heard;
    assert.deepEqual(event, { userId: alice.user.id, status: 'idle' });

    const profile = await api(service.origin, `/api/users/${alice.user.id}/profile`, { token: bob.accessToken });
    assert.equal(profile.body.status, 'idle');
    await aliceHub.stop();
    await aliceSecond.stop();
    // The last connection closing is handled by the service after the close arrives.
    for (let i = 0; i < 50; i += 1) {
      const now = await api(service.origin, `/api/users/${alice.user.id}/profile`, { token: bob.accessToken });
      if (now.body.status === 'offline') return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.fail('presence did not return to offline');
  });

  test('a crowd coming online reaches a member in a few frames, each user once', async () => {
    const owner = await registerUser(service.origin);
    const server = (await api(service.origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name: 'Crowd' } })).body;
    const invite = (await api(service.origin, `/api/servers/${server.id}/invites`, {
      method: 'POST', token: owner.accessToken, body: { expiresInHours: null, isUnlimited: true },
    })).body;
    const crowd = [];
    for (let i = 0; i < 12; i += 1) {
      const member = await registerUser(service.origin);
      assert.equal((await api(service.origin, `/api/invites/${invite.code}/join`, { method: 'POST', token: member.accessToken })).status, 200);
      crowd.push(member);
    }
    const watcher = await rawSocket(service.origin, owner.accessToken);
    watcher.socket.send(`{"type":1,"invocationId":"1","target":"JoinServer","arguments":["${server.id}"]}\x1e`);
    await new Promise((resolve) => { setTimeout(resolve, 200); });
    const before = watcher.received.length;

    // All at once; one of them goes and comes back within the window.
    const hubs = crowd.map((member) => connection(service.origin, () => member.accessToken));
    await Promise.all(hubs.map((hub) => hub.start()));
    await hubs[0].stop();
    hubs[0] = connection(service.origin, () => crowd[0].accessToken);
    await hubs[0].start();
    await new Promise((resolve) => { setTimeout(resolve, 600); });

    const frames = watcher.received.slice(before).filter((text) => text.includes('PresenceChanged'));
    const events = frames.flatMap((text) => text.split('\x1e').filter(Boolean).map((record) => JSON.parse(record)))
      .filter((record) => record.target === 'PresenceChanged')
      .map((record) => record.arguments[0]);
    for (const member of crowd) {
      const heard = events.filter((event) => event.userId === member.user.id);
      assert.deepEqual(heard.map((event) => event.status).at(-1), 'online', 'the crowd ends online');
    }
    assert.ok(frames.length <= 6, `${events.length} announcements came in ${frames.length} frames`);
    assert.equal(events.filter((event) => event.userId === crowd[5].user.id).length, 1, 'each user once');
    await Promise.all(hubs.map((hub) => hub.stop()));
    watcher.socket.terminate();
  });

  test('garbage frames close only that client; others keep working', async () => {
    const good = connection(service.origin, () => bob.accessToken);
    await good.start();
    const raw = await rawSocket(service.origin, alice.accessToken);
    raw.socket.send('this is not json\x1e');
    await raw.closed;
    assert.ok(raw.received.join('').includes('"type":7'), 'a close message explains why');
    assert.equal(await good.invoke('Ping'), null);
    assert.equal(good.state, HubConnectionState.Connected);
    await good.stop();
  });

  test('an oversized frame closes that client', async () => {
    const raw = await rawSocket(service.origin, alice.accessToken);
    raw.socket.send(`{"type":1,"target":"Ping","arguments":["${'x'.repeat(100 * 1024)}"]}\x1e`);
    await raw.closed;
  });

  test('a negotiated connection token is bound to its user', async () => {
    const negotiate = await api(service.origin, '/hubs/chat/negotiate?negotiateVersion=1', { method: 'POST', token: alice.accessToken });
    const url = `${service.origin.replace('http', 'ws')}/hubs/chat?id=${encodeURIComponent(negotiate.body.connectionToken)}&access_token=${encodeURIComponent(bob.accessToken)}`;
    const socket = new WebSocket(url);
    const status = await new Promise((resolve) => {
      socket.once('unexpected-response', (_request, response) => resolve(response.statusCode));
      socket.once('open', () => resolve('opened'));
    });
    assert.equal(status, 404);
  });

  test('a shutdown ends cleanly while clients never answer the close message', async () => {
    const own = await startService();
    const user = await registerUser(own.origin);
    const silent = [];
    for (let i = 0; i < 3; i += 1) {
      const raw = await rawSocket(own.origin, user.accessToken);
      while (!raw.received.join('').includes('{}\x1e')) await new Promise((resolve) => setTimeout(resolve, 10));
      // Reads nothing more: the service's close waits for an answer that never comes.
      raw.socket._socket.pause();
      silent.push(raw.socket);
    }
    try {
      assert.deepEqual(await own.stop(), { code: 0, signal: null }, own.output());
    } finally {
      for (const socket of silent) socket.terminate();
    }
  });

  test('the client reconnects after the service restarts', async () => {
    const own = await startService();
    const user = await registerUser(own.origin);
    const port = Number(new URL(own.origin).port);
    const hub = connection(own.origin, () => user.accessToken, { reconnect: true });
    await hub.start();
    const reconnected = new Promise((resolve) => hub.onreconnected(resolve));
    const dataDir = own.dataDir;
    await own.stop({ keepData: true });
    const again = await startService({ dataDir, port });
    try {
      await reconnected;
      assert.equal(await hub.invoke('Ping'), null);
      await hub.stop();
    } finally {
      await again.stop();
      await (await import('node:fs/promises')).rm(dataDir, { recursive: true, force: true });
    }
  });
});
