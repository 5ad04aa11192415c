// One node as a load balancer sees it: its health, how it names clients that come through the
// balancer, and how it stops (drains) without cutting anyone off mid-request.

import assert from 'node:assert/strict';
import net from 'node:net';
import { describe, test } from 'node:test';

import { HttpTransportType, HubConnectionBuilder, LogLevel } from '@microsoft/signalr';

import { api, registerUser } from '../lib/accounts.mjs';
import { freeTcpPort } from '../lib/media.mjs';
import { startService } from '../lib/service.mjs';

const login = (origin, identifier, forwardedFor) =>
  api(origin, '/api/auth/login', {
    method: 'POST',
    body: { identifier, password: 'wrong guess' },
    headers: forwardedFor ? { 'X-Forwarded-For': forwardedFor } : {},
  });

/** Sends raw HTTP on one connection; `read()` answers what has arrived when the peer closes. */
async function rawConnection(origin) {
  const { hostname, port } = new URL(origin);
  const socket = net.connect(Number(port), hostname);
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('error', reject);
  });
  let received = '';
  socket.on('data', (chunk) => {
    received += chunk;
  });
  const ended = new Promise((resolve) => socket.once('close', resolve));
  return {
    write: (text) => socket.write(text),
    received: () => received,
    ended: async () => {
      await ended;
      return received;
    },
  };
}

async function until(check, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.fail('condition not reached in time');
}

describe('service node', () => {
  test('health names the node; X-Forwarded-For counts only from a trusted balancer', async () => {
    const service = await startService({ args: ['--node-id', 'node-a', '--trusted-proxy', '127.0.0.1'] });
    const direct = await startService();
    try {
      const health = await api(service.origin, '/api/health');
      assert.deepEqual([health.status, health.body], [200, { status: 'ok', node: 'node-a' }]);
      assert.equal(health.headers.get('cache-control'), 'no-store');
      const unnamed = await api(direct.origin, '/api/health');
      assert.equal(unnamed.body.node, `${(await import('node:os')).hostname()}:${new URL(direct.origin).port}`);

      // Behind the balancer: guesses from one client are held back, another client is not.
      const { user } = await registerUser(service.origin);
      const guesses = [];
      for (let i = 0; i < 6; i += 1) guesses.push((await login(service.origin, user.username, '203.0.113.7')).status);
      assert.deepEqual(guesses, [401, 401, 401, 401, 401, 401]);
      assert.equal((await login(service.origin, user.username, '203.0.113.7')).status, 429);
      assert.equal((await login(service.origin, user.username, '198.51.100.4, 203.0.113.8')).status, 401);

      // Not behind a balancer: the header names nobody, so a guesser cannot step around the wait.
      const other = await registerUser(direct.origin);
      for (let i = 0; i < 6; i += 1) await login(direct.origin, other.user.username, `203.0.113.${i}`);
      assert.equal((await login(direct.origin, other.user.username, '198.51.100.9')).status, 429);
    } finally {
      await service.stop();
      await direct.stop();
    }
  });

  test('a node on the backplane answers "starting" until Redis answers', async () => {
    const closedPort = await freeTcpPort();
    const service = await startService({ backplane: `redis://127.0.0.1:${closedPort}` });
    try {
      const health = await api(service.origin, '/api/health');
      assert.deepEqual([health.status, health.body.status], [503, 'starting']);
    } finally {
      await service.stop();
    }
  });

  test('a stopping node fails its health at once, tells hub clients to reconnect and answers what it has', async () => {
    const service = await startService({ args: ['--trusted-proxy', '127.0.0.1'] });
    const { accessToken } = await registerUser(service.origin);
    const hub = new HubConnectionBuilder()
      .withUrl(`${service.origin}/hubs/chat`, {
        accessTokenFactory: () => accessToken,
        transport: HttpTransportType.WebSockets,
      })
      .withAutomaticReconnect([60000])
      .configureLogging(LogLevel.None)
      .build();
    await hub.start();
    // The client only tries again when the service's close allows it.
    const reconnecting = new Promise((resolve) => hub.onreconnecting(resolve));
    // A request under way: its head is in, its body not yet.
    const pending = await rawConnection(service.origin);
    const body = JSON.stringify({ identifier: 'nobody', password: 'wrong guess' });
    pending.write(
      `POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n${body.slice(0, 5)}`,
    );
    await new Promise((resolve) => setTimeout(resolve, 200));

    const stopped = service.stop({ keepData: true });
    await until(async () => (await api(service.origin, '/api/health').catch(() => ({}))).status === 503);
    assert.deepEqual((await api(service.origin, '/api/health')).body.status, 'draining');
    assert.match(String(await reconnecting), /shutting down/);
    pending.write(body.slice(5));
    const answer = await pending.ended();
    assert.match(answer, /^HTTP\/1\.1 401 /);
    assert.match(answer, /connection: close/i);
    assert.deepEqual(await stopped, { code: 0, signal: null });
    await hub.stop();
  });
});
