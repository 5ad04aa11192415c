import assert from 'node:assert/strict';
import { readFile, stat } from 'node:fs/promises';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';

import WebSocket from 'ws';

import { api, registerUser } from '../lib/accounts.mjs';
import { startService, testDatabase } from '../lib/service.mjs';

// Sends raw bytes and resolves with everything the service answers before it closes.
function rawExchange(origin, text, { endAfterMs = 2000 } = {}) {
  const { hostname, port } = new URL(origin);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname);
    let answer = '';
    const timer = setTimeout(() => socket.destroy(), endAfterMs);
    socket.on('data', (chunk) => {
      answer += chunk;
    });
    socket.on('error', reject);
    socket.on('close', () => {
      clearTimeout(timer);
      resolve(answer);
    });
    socket.write(text);
  });
}

async function processStat(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const stat = (await readFile(`/proc/${pid}/stat`, 'utf8')).split(') ')[1].split(' ');
  return {
    rssKiB: Number(/VmRSS:\s+(\d+)/.exec(status)[1]),
    cpuTicks: Number(stat[11]) + Number(stat[12]),
  };
}

describe('service under abuse', () => {
  let service;
  let user;
  before(async () => {
    service = await startService();
    user = await registerUser(service.origin);
  });
  after(async () => {
    await service?.stop();
  });

  test('malformed framing is answered 400 before the connection closes', async () => {
    const cases = [
      ['negative Content-Length', 'POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n'],
      [
        'two different Content-Lengths',
        'POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}',
      ],
      [
        'Content-Length with Transfer-Encoding',
        'POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n',
      ],
      ['NUL in a header', 'GET /api/legal/catalog HTTP/1.1\r\nHost: x\r\nX-Test: a\u0000b\r\n\r\n'],
    ];
    for (const [label, request] of cases) {
      const answer = await rawExchange(service.origin, request);
      assert.match(answer, /^HTTP\/1\.1 400 /, label);
    }
  });

  test('a forged 20 MB form is refused at its first file byte, never held in memory', async () => {
    const before = await processStat(service.pid);
    const boundary = 'Forged';
    const head = Buffer.from(
      `--${boundary}\r\nContent-Disposition: form-data; name="policy"\r\n\r\nAAAA\r\n` +
        `--${boundary}\r\nContent-Disposition: form-data; name="signature"\r\n\r\n${'0'.repeat(64)}\r\n` +
        `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="x.bin"\r\n\r\n`,
    );
    const body = Buffer.concat([head, Buffer.alloc(20 * 1024 * 1024, 7), Buffer.from(`\r\n--${boundary}--\r\n`)]);
    const answers = await Promise.all(
      Array.from({ length: 4 }, () =>
        fetch(`${service.origin}/storage/uploads`, {
          method: 'POST',
          headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}` },
          body,
        }),
      ),
    );
    for (const answer of answers) {
      assert.equal(answer.status, 403);
      assert.equal((await answer.json()).code, 'uploads.signature_invalid');
    }
    const afterwards = await processStat(service.pid);
    // Four whole bodies would add 80 MB; streaming keeps the growth to buffers.
    assert.ok(afterwards.rssKiB - before.rssKiB < 30 * 1024, `RSS grew by ${afterwards.rssKiB - before.rssKiB} KiB`);
  });

  test('the size announced for an upload session is binding', async () => {
    const session = await api(service.origin, '/api/users/me/avatar/upload-session', {
      method: 'POST',
      token: user.accessToken,
      body: { fileName: 'a.png', contentType: 'image/png', size: 5 },
    });
    assert.equal(session.status, 200);
    const post = (bytes) => {
      const form = new FormData();
      for (const [name, value] of Object.entries(session.body.fields)) form.append(name, value);
      form.append('file', new Blob([bytes], { type: 'image/png' }), 'a.png');
      return fetch(session.body.uploadUrl, { method: 'POST', body: form });
    };
    assert.equal((await post(Buffer.alloc(2 * 1024 * 1024))).status, 413);
    assert.equal((await post(Buffer.alloc(5))).status, 204);
  });
});

describe('service out of file descriptors', () => {
  let service;
  before(async () => {
    service = await startService({ descriptorLimit: 64 });
  });
  after(async () => {
    await service?.stop();
  });

  test('more connections than descriptors neither spin the accept loop nor stop the service', async () => {
    const { hostname, port } = new URL(service.origin);
    const sockets = await Promise.all(
      Array.from(
        { length: 150 },
        () =>
          new Promise((resolve) => {
            const socket = net.connect(Number(port), hostname, () => resolve(socket));
            socket.on('error', () => resolve(socket));
          }),
      ),
    );
    const before = await processStat(service.pid);
    await new Promise((resolve) => {
      setTimeout(resolve, 1500);
    });
    const held = await processStat(service.pid);
    // A spinning loop burns the whole wait (150 ticks); a waiting one next to nothing.
    assert.ok(held.cpuTicks - before.cpuTicks < 50, `${held.cpuTicks - before.cpuTicks} ticks while held`);
    for (const socket of sockets) socket.destroy();
    const answer = await fetch(`${service.origin}/api/legal/catalog`);
    assert.equal(answer.status, 200);
  });
});

describe('service with its hub full', () => {
  let service;
  const held = [];
  before(async () => {
    service = await startService({ descriptorLimit: 160 });
  });
  after(async () => {
    for (const socket of held) socket.destroy?.() ?? socket.terminate();
    await service?.stop();
  });

  // Opens a hub socket; resolves with it, or with the status the upgrade was refused with.
  async function openHub(token) {
    const negotiate = await api(service.origin, '/hubs/chat/negotiate?negotiateVersion=1', { method: 'POST', token });
    const url = `${service.origin.replace('http', 'ws')}/hubs/chat?id=${encodeURIComponent(negotiate.body.connectionToken)}`;
    const socket = new WebSocket(url, { headers: { Authorization: `Bearer ${token}` } });
    return new Promise((resolve) => {
      socket.once('open', () => resolve({ socket }));
      socket.once('unexpected-response', (_, response) => resolve({ status: response.statusCode }));
      socket.once('error', (error) => resolve({ error }));
    });
  }

  // A request on a connection of its own (a pooled one would already hold a place).
  async function timedGet(path) {
    const started = performance.now();
    const answer = await rawExchange(
      service.origin,
      `GET ${path} HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n`,
    );
    return { status: Number(/^HTTP\/1\.1 (\d+)/.exec(answer)?.[1]), ms: performance.now() - started };
  }

  test('a full hub leaves room for HTTP, and beyond every place the answer is 503 at once', async () => {
    const user = await registerUser(service.origin);
    let refused;
    for (let i = 0; i < 200 && !refused; i += 1) {
      const opened = await openHub(user.accessToken);
      if (opened.socket) held.push(opened.socket);
      else refused = opened;
    }
    assert.equal(refused?.status, 503, 'the hub refuses beyond its share');
    assert.ok(held.length > 10, `${held.length} hub connections before the refusal`);
    const reserved = await timedGet('/api/legal/catalog');
    assert.equal(reserved.status, 200, 'HTTP still answers with the hub full');
    assert.ok(reserved.ms < 1000, `answered in ${reserved.ms.toFixed(0)} ms`);

    // Idle connections take the places left for HTTP; the next request is refused, not queued.
    const { hostname, port } = new URL(service.origin);
    for (let i = 0; i < 60; i += 1) {
      held.push(
        await new Promise((resolve) => {
          const socket = net.connect(Number(port), hostname, () => resolve(socket));
          socket.on('error', () => resolve(socket));
        }),
      );
    }
    const beyond = await timedGet('/api/legal/catalog');
    assert.equal(beyond.status, 503);
    assert.ok(beyond.ms < 1000, `refused in ${beyond.ms.toFixed(0)} ms`);
  });
});

test('by default the terminal shows no line per request', async () => {
  const service = await startService();
  try {
    const user = await registerUser(service.origin);
    await api(service.origin, '/api/users/me', { token: user.accessToken });
    await api(service.origin, '/api/no-such-route');
    await api(service.origin, '/api/users/me');
    // A line would be written once each answer has gone out.
    await new Promise((resolve) => {
      setTimeout(resolve, 300);
    });
    assert.doesNotMatch(service.output(), /"path"/);
  } finally {
    await service.stop();
  }
});

describe('service hygiene', () => {
  let service;
  let owner;
  let server;
  let channel;
  before(async () => {
    service = await startService({ accessLog: true });
    owner = await registerUser(service.origin);
    server = (
      await api(service.origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name: 'Hygiene' } })
    ).body;
    channel = (await api(service.origin, `/api/servers/${server.id}/channels`, { token: owner.accessToken })).body.find(
      (c) => c.type === 'text',
    );
  });
  after(async () => {
    await service?.stop();
  });

  test('attachment links last ten minutes and die with their message', async () => {
    const text = Buffer.from('short-lived');
    const session = (
      await api(service.origin, `/api/channels/${channel.id}/messages/attachments/upload-session`, {
        method: 'POST',
        token: owner.accessToken,
        body: { fileName: 'a.txt', contentType: 'text/plain', size: text.length },
      })
    ).body;
    const form = new FormData();
    for (const [name, value] of Object.entries(session.fields)) form.append(name, value);
    form.append('file', new Blob([text], { type: 'text/plain' }), 'a.txt');
    assert.equal((await fetch(session.uploadUrl, { method: 'POST', body: form })).status, 204);
    const sent = (
      await api(service.origin, `/api/channels/${channel.id}/messages`, {
        method: 'POST',
        token: owner.accessToken,
        body: {
          content: '',
          replyToMessageId: null,
          attachments: [{ objectKey: session.objectKey, fileName: 'a.txt' }],
        },
      })
    ).body;
    const { url } = sent.attachments[0];
    const expires = Number(new URL(url).searchParams.get('expires'));
    const lifetime = expires - Math.floor(Date.now() / 1000);
    assert.ok(lifetime > 0 && lifetime <= 600, `link lives ${lifetime} s`);
    assert.equal(await (await fetch(url)).text(), 'short-lived');

    const removed = await api(service.origin, `/api/channels/${channel.id}/messages/${sent.id}`, {
      method: 'DELETE',
      token: owner.accessToken,
    });
    assert.equal(removed.status, 204);
    assert.equal((await fetch(url)).status, 404);
  });

  test('names refuse control and bidi override characters; message content keeps them', async () => {
    for (const name of ['a\u0000b', 'esc\u001b[31m', 'evil\u202egnp.exe', 'iso\u2066x']) {
      const answer = await api(service.origin, `/api/servers/${server.id}/channels`, {
        method: 'POST',
        token: owner.accessToken,
        body: { name, type: 'text' },
      });
      assert.equal(answer.status, 400, JSON.stringify(name));
      const profile = await api(service.origin, '/api/users/me', {
        method: 'PATCH',
        token: owner.accessToken,
        body: { displayName: name },
      });
      assert.equal(profile.status, 400, JSON.stringify(name));
    }
    const message = await api(service.origin, `/api/channels/${channel.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: 'mixed \u202e text', replyToMessageId: null },
    });
    assert.equal(message.status, 201);
  });

  test('a mention is no longer listed once its channel is hidden from the user', async () => {
    const member = await registerUser(service.origin);
    const invite = (
      await api(service.origin, `/api/servers/${server.id}/invites`, {
        method: 'POST',
        token: owner.accessToken,
        body: { expiresInHours: 24 },
      })
    ).body;
    await api(service.origin, `/api/invites/${invite.code}/join`, { method: 'POST', token: member.accessToken });
    await api(service.origin, `/api/channels/${channel.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: `secret plans <@${member.user.id}>`, replyToMessageId: null },
    });
    const listed = async () =>
      (await api(service.origin, '/api/notifications', { token: member.accessToken })).body.filter(
        (n) => n.channelId === channel.id,
      ).length;
    assert.equal(await listed(), 1);
    const hidden = await api(service.origin, `/api/servers/${server.id}/channels/${channel.id}/permissions`, {
      method: 'PUT',
      token: owner.accessToken,
      body: { overrides: [{ targetType: 'Everyone', denyPermissions: ['ViewChannel'] }] },
    });
    assert.equal(hidden.status, 204);
    assert.equal(await listed(), 0);
  });

  test('the data directory is private and invite codes stay out of the access log', async () => {
    assert.equal((await stat(service.dataDir)).mode & 0o777, 0o700);
    if (testDatabase === 'sqlite') assert.equal((await stat(`${service.dataDir}/murmika.db`)).mode & 0o777, 0o600);
    const invite = (
      await api(service.origin, `/api/servers/${server.id}/invites`, {
        method: 'POST',
        token: owner.accessToken,
        body: { expiresInHours: 24 },
      })
    ).body;
    assert.equal((await api(service.origin, `/api/invites/${invite.code}`, { token: owner.accessToken })).status, 200);
    // The line is written once the answer has gone out.
    for (let i = 0; i < 50 && !service.output().includes('/api/invites/'); i += 1) {
      await new Promise((resolve) => {
        setTimeout(resolve, 50);
      });
    }
    assert.ok(!service.output().includes(invite.code), 'the code is not logged');
    assert.match(service.output(), /\/api\/invites\/\[redacted\]/);
  });
});
