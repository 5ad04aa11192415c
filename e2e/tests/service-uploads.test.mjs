import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

function formFor(session, bytes, { fileName = 'avatar.png', type = 'image/png', fields = {} } = {}) {
  const form = new FormData();
  for (const [name, value] of Object.entries({ ...session.fields, ...fields })) form.append(name, value);
  form.append('file', new Blob([bytes], { type }), fileName);
  return form;
}

describe('service uploads and request limits', () => {
  let service;
  let user;
  before(async () => {
    service = await startService();
    user = await registerUser(service.origin);
  });
  after(async () => {
    await service?.stop();
  });

  async function avatarSession(body = { fileName: 'me.png', contentType: 'image/png', size: png.length }) {
    return api(service.origin, '/api/users/me/avatar/upload-session', {
      method: 'POST',
      token: user.accessToken,
      body,
    });
  }

  test('avatar: session, presigned post, complete, served publicly, then deleted', async () => {
    const session = await avatarSession();
    assert.equal(session.status, 200);
    assert.ok(session.body.uploadUrl.startsWith(service.origin));
    assert.ok(session.body.objectKey);
    const posted = await fetch(session.body.uploadUrl, { method: 'POST', body: formFor(session.body, png) });
    assert.equal(posted.status, 204);

    const completed = await api(service.origin, '/api/users/me/avatar/complete', {
      method: 'POST',
      token: user.accessToken,
      body: { objectKey: session.body.objectKey },
    });
    assert.equal(completed.status, 200);
    const served = await fetch(completed.body.avatarUrl);
    assert.equal(served.status, 200);
    assert.equal(served.headers.get('content-type'), 'image/png');
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), png);

    const removed = await api(service.origin, '/api/users/me/avatar', { method: 'DELETE', token: user.accessToken });
    assert.equal(removed.body.avatarUrl, null);
    assert.equal((await fetch(completed.body.avatarUrl)).status, 404);
  });

  test('forged, replayed and oversized forms are refused and store nothing', async () => {
    const session = await avatarSession();
    const cases = [
      ['forged signature', formFor(session.body, png, { fields: { signature: '0'.repeat(64) } }), 403],
      [
        'other object key',
        formFor(session.body, png, { fields: { key: '00000000-0000-4000-8000-000000000000' } }),
        403,
      ],
      [
        'other content type',
        formFor(session.body, png, { type: 'text/html', fields: { 'Content-Type': 'text/html' } }),
        403,
      ],
      ['larger than the policy', formFor(session.body, Buffer.alloc(9 * 1024 * 1024)), 413],
    ];
    for (const [label, form, status] of cases) {
      const answer = await fetch(session.body.uploadUrl, { method: 'POST', body: form });
      assert.equal(answer.status, status, label);
    }
    const notDone = await api(service.origin, '/api/users/me/avatar/complete', {
      method: 'POST',
      token: user.accessToken,
      body: { objectKey: session.body.objectKey },
    });
    assert.deepEqual([notDone.status, notDone.body.code], [400, 'uploads.object_invalid']);
    const stored = await readdir(path.join(service.dataDir, 'objects'));
    assert.ok(!stored.includes(session.body.objectKey));
  });

  test('path-looking names stay metadata; keys from outside are refused', async () => {
    const session = await avatarSession({
      fileName: '../../../../etc/passwd.png',
      contentType: 'image/png',
      size: png.length,
    });
    assert.equal(session.status, 200);
    const posted = await fetch(session.body.uploadUrl, {
      method: 'POST',
      body: formFor(session.body, png, { fileName: '../../escape.png' }),
    });
    assert.equal(posted.status, 204);
    const stored = await readdir(path.join(service.dataDir, 'objects'));
    assert.ok(
      stored.every((name) => /^[0-9a-f-]{36}$/.test(name)),
      stored.join(','),
    );
    for (const probe of [
      '/storage/public/..%2Fmurmika.db',
      '/storage/public/../murmika.db',
      '/storage/objects/..%2F..%2Fsecrets%2Faccess-token.key',
    ]) {
      const answer = await fetch(`${service.origin}${probe}`);
      assert.ok([403, 404].includes(answer.status), probe);
    }
    const complete = await api(service.origin, '/api/users/me/avatar/complete', {
      method: 'POST',
      token: user.accessToken,
      body: { objectKey: '../secrets/access-token.key' },
    });
    assert.equal(complete.status, 400);
  });

  test('upload sessions check type and size before anything is signed', async () => {
    const cases = [
      [{ fileName: 'a.html', contentType: 'text/html', size: 10 }, 400, 'uploads.content_type_invalid'],
      [{ fileName: 'big.png', contentType: 'image/png', size: 50 * 1024 * 1024 }, 413, 'uploads.file_too_large'],
      [{ fileName: 'a.png', contentType: 'image/png' }, 400, 'common.request_invalid'],
      [{ fileName: 'a.png', contentType: 'image/png', size: '12' }, 400, 'common.request_invalid'],
    ];
    for (const [body, status, code] of cases) {
      const answer = await avatarSession(body);
      assert.deepEqual([answer.status, answer.body.code], [status, code], JSON.stringify(body));
    }
  });

  test('bodies over the limits are answered 413 without reaching a handler', async () => {
    const hugeJson = JSON.stringify({ content: 'x'.repeat(2 * 1024 * 1024) });
    const json = await api(service.origin, `/api/users/${user.user.id}/note`, {
      method: 'PUT',
      token: user.accessToken,
      body: hugeJson,
      headers: { 'Content-Type': 'application/json' },
    });
    assert.equal(json.status, 413);
    assert.equal(json.body.code, 'common.payload_too_large');
    const note = await api(service.origin, `/api/users/${user.user.id}/note`, { token: user.accessToken });
    assert.deepEqual(note.body, { content: '' });

    const hugeForm = await fetch(`${service.origin}/storage/uploads`, {
      method: 'POST',
      headers: { 'Content-Type': 'multipart/form-data; boundary=x' },
      body: Buffer.alloc(26 * 1024 * 1024),
    });
    assert.equal(hugeForm.status, 413);
  });

  test('CORS: allowed origins get their origin back, others nothing', async () => {
    const preflight = await fetch(`${service.origin}/api/users/me`, {
      method: 'OPTIONS',
      headers: {
        Origin: 'http://localhost:5173',
        'Access-Control-Request-Method': 'PATCH',
        'Access-Control-Request-Headers': 'authorization,content-type',
      },
    });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers.get('access-control-allow-origin'), 'http://localhost:5173');
    assert.match(preflight.headers.get('access-control-allow-methods'), /PATCH/);
    const foreign = await fetch(`${service.origin}/api/legal/catalog`, { headers: { Origin: 'https://evil.example' } });
    assert.equal(foreign.headers.get('access-control-allow-origin'), null);
    const host = await fetch(`${service.origin}/api/legal/catalog`, { headers: { Origin: 'murmika://app' } });
    assert.equal(host.headers.get('access-control-allow-origin'), 'murmika://app');
  });
});
