// A community for service benches: members written straight into the service's database
// (hashing thousands of passwords through the API would take minutes), access tokens signed with
// the data directory's key, and a raw hub client that joins a server and its channel.
import { createHmac, randomUUID } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { api } from '../../e2e/lib/accounts.mjs';

// The WebSocket client is installed with the end-to-end tests.
export const WebSocket = createRequire(new URL('../../e2e/package.json', import.meta.url))('ws');

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
export const percentile = (sorted, p) =>
  sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
export const ms = (value) => `${value.toFixed(1)} ms`;

export function sqlite(dataDir, statements) {
  execFileSync('sqlite3', [path.join(dataDir, 'murmika.db')], {
    input: `PRAGMA busy_timeout = 5000;\n${statements}`,
    maxBuffer: 1 << 26,
  });
}

function b64url(data) {
  return Buffer.from(data).toString('base64url');
}

/** The key that signs access tokens, from a node's secrets directory (`DATA_DIR/secrets` alone). */
export function accessKey(secretsDir) {
  return readFileSync(path.join(secretsDir, 'access-token.key'));
}

export function tokenFor(key, userId, name) {
  const now = Math.floor(Date.now() / 1000);
  const input = `${b64url('{"alg":"HS256","typ":"JWT"}')}.${b64url(JSON.stringify({ sub: userId, name, iat: now, exp: now + 900, jti: randomUUID() }))}`;
  return `${input}.${createHmac('sha256', key).update(input).digest('base64url')}`;
}

// The same on PostgreSQL, through psql (the private server trusts loopback).
export function postgresql(url, statements) {
  execFileSync('psql', ['-q', '-v', 'ON_ERROR_STOP=1', url], { input: statements, maxBuffer: 1 << 26 });
}

// Adds `count` users and makes them members of the server; answers their ids. `database` is a
// PostgreSQL URL, else the members go into the data directory's SQLite file.
export function addMembers(dataDir, serverId, count, prefix, database) {
  if (count <= 0) return [];
  (database ? (statements) => postgresql(database, statements) : (statements) => sqlite(dataDir, statements))(
    `BEGIN;
     WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${count})
     INSERT INTO users(id, username, email, display_name, created_at)
       SELECT '${prefix}-' || i, '${prefix}' || i, '${prefix}' || i || '@example.test', 'Member ' || i, '2026-01-01T00:00:00Z' FROM n;
     INSERT INTO server_members(server_id, user_id, joined_at)
       SELECT '${serverId}', id, '2026-01-01T00:00:00Z' FROM users WHERE id LIKE '${prefix}-%';
     COMMIT;`,
  );
  return Array.from({ length: count }, (_, i) => `${prefix}-${i}`);
}

export async function createServer(origin, owner, name) {
  const created = await api(origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name } });
  if (created.status !== 201) throw new Error(`server: ${created.status}`);
  const channels = await api(origin, `/api/servers/${created.body.id}/channels`, { token: owner.accessToken });
  return { id: created.body.id, channel: channels.body.find((c) => c.type === 'text').id };
}

// A raw hub client that has completed the handshake and joined the server and its channel.
export async function connectHub(origin, token, serverId, channelId) {
  const negotiate = await api(origin, '/hubs/chat/negotiate?negotiateVersion=1', { method: 'POST', token });
  if (negotiate.status !== 200) throw new Error(`negotiate: ${negotiate.status}`);
  const url = `${origin.replace('http', 'ws')}/hubs/chat?id=${encodeURIComponent(negotiate.body.connectionToken)}&access_token=${encodeURIComponent(token)}`;
  const socket = new WebSocket(url, { perMessageDeflate: false });
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  const ready = new Promise((resolve) => {
    let completions = 0;
    socket.on('message', function onMessage(data) {
      const text = String(data);
      completions += (text.match(/"type":3/g) ?? []).length;
      if (completions >= 2) {
        socket.off('message', onMessage);
        resolve();
      }
    });
  });
  socket.send('{"protocol":"json","version":1}\x1e');
  socket.send(`{"type":1,"invocationId":"1","target":"JoinServer","arguments":["${serverId}"]}\x1e`);
  socket.send(`{"type":1,"invocationId":"2","target":"JoinChannel","arguments":["${channelId}"]}\x1e`);
  await ready;
  return socket;
}
