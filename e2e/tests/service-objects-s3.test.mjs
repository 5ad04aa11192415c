// Stored files in an S3 bucket (SeaweedFS on loopback): two service nodes on one database, the
// form posted straight to the bucket, the upload taken through the other node, downloads
// redirected to presigned links that keep the sandboxing rules; reused, expired, forged and
// oversized forms change nothing.

import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import path from 'node:path';
import { after, before, describe, it, test } from 'node:test';

import { api, registerUser } from '../lib/accounts.mjs';
import { demoTextChannels } from '../lib/demoCommunity.mjs';
import { startNodes } from '../lib/nodes.mjs';
import { objectStoreMissing, sigV4Signature, startObjectStore, startStallingRelay } from '../lib/objects.mjs';
import { postgresMissing, sharedPostgres } from '../lib/postgres.mjs';
import { redisMissing, startRedis } from '../lib/redis.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

function formFor(fields, bytes, { fileName = 'file.bin', type = 'application/octet-stream' } = {}) {
  const form = new FormData();
  for (const [name, value] of Object.entries(fields)) form.append(name, value);
  form.append('file', new Blob([bytes], { type }), fileName);
  return form;
}

async function post(session, bytes, options, fields = session.fields) {
  return fetch(session.uploadUrl, { method: 'POST', body: formFor(fields, bytes, options) });
}

// The same form with its policy's expiry moved into the past and signed again with the store's
// keys: what an expired form of ours looks like to the store.
function expiredFields(fields, secretKey) {
  const policy = JSON.parse(Buffer.from(fields.policy, 'base64').toString());
  policy.expiration = new Date(Date.now() - 60000).toISOString();
  const encoded = Buffer.from(JSON.stringify(policy)).toString('base64');
  const [, date, region] = fields['x-amz-credential'].split('/');
  return { ...fields, policy: encoded, 'x-amz-signature': sigV4Signature(secretKey, date, region, encoded) };
}

const missing = objectStoreMissing() ?? postgresMissing() ?? redisMissing();

// One store for the whole file (it takes seconds to start); every upload has a key of its own.
let store;
before(async () => {
  if (!missing) store = await startObjectStore();
});
after(async () => {
  await store?.stop();
});

describe('stored files in an S3 bucket', { skip: missing ?? false }, () => {
  let redis;
  let cluster;
  let nodeA;
  let nodeB;
  let owner;
  let member;
  let channel;

  before(async () => {
    // Two nodes on one database, one backplane and one bucket, as a cluster runs them; neither
    // keeps a file of its own.
    redis = await startRedis();
    cluster = await startNodes({
      database: (await sharedPostgres()).createDatabase(),
      backplane: redis.url,
      options: { objects: store },
    });
    [nodeA, nodeB] = cluster.nodes;
    owner = await registerUser(nodeA.origin);
    member = await registerUser(nodeA.origin);
    const server = (
      await api(nodeA.origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name: 'Bucket' } })
    ).body;
    channel = (await api(nodeA.origin, `/api/servers/${server.id}/channels`, { token: owner.accessToken })).body.find(
      (c) => c.type === 'text',
    );
    const invite = (
      await api(nodeA.origin, `/api/servers/${server.id}/invites`, {
        method: 'POST',
        token: owner.accessToken,
        body: { expiresInHours: 24 },
      })
    ).body;
    await api(nodeB.origin, `/api/invites/${invite.code}/join`, { method: 'POST', token: member.accessToken });
  });
  after(async () => {
    await cluster?.stop();
    await redis?.stop();
  });

  async function attachmentSession(node, { fileName, contentType, size }) {
    const answer = await api(node.origin, `/api/channels/${channel.id}/messages/attachments/upload-session`, {
      method: 'POST',
      token: owner.accessToken,
      body: { fileName, contentType, size },
    });
    assert.equal(answer.status, 200);
    return answer.body;
  }

  async function send(node, objectKey, fileName, who = owner) {
    return api(node.origin, `/api/channels/${channel.id}/messages`, {
      method: 'POST',
      token: who.accessToken,
      body: { content: '', replyToMessageId: null, attachments: [{ objectKey, fileName }] },
    });
  }

  async function download(node, message, attachment) {
    const link = await api(
      node.origin,
      `/api/channels/${channel.id}/messages/${message.id}/attachments/${attachment.id}/access-url`,
      { token: member.accessToken },
    );
    assert.equal(link.status, 200);
    assert.ok(link.body.url.startsWith(node.origin), 'links stay the service own');
    const redirect = await fetch(link.body.url, { redirect: 'manual' });
    assert.equal(redirect.status, 302);
    const target = redirect.headers.get('location');
    assert.ok(target.startsWith(`${store.endpoint}/${store.bucket}/files/`), target);
    return fetch(target);
  }

  test('uploaded through node A, posted through node B, downloaded through either byte for byte', async () => {
    // A page: the kind of file that must never open in anyone's origin.
    const bytes = Buffer.concat([Buffer.from('<script>alert(1)</script>'), randomBytes(300 * 1024)]);
    const session = await attachmentSession(nodeA, {
      fileName: 'page one.html',
      contentType: 'text/html',
      size: bytes.length,
    });
    assert.ok(session.uploadUrl.startsWith(store.endpoint), session.uploadUrl);
    assert.equal((await post(session, bytes, { fileName: 'page one.html', type: 'text/html' })).status, 204);

    const sent = await send(nodeB, session.objectKey, 'page one.html');
    assert.equal(sent.status, 201, JSON.stringify(sent.body));
    const [attachment] = sent.body.attachments;
    assert.equal(attachment.sizeBytes, bytes.length);

    for (const node of [nodeA, nodeB]) {
      const file = await download(node, sent.body, attachment);
      assert.equal(file.status, 200);
      assert.equal(file.headers.get('content-type'), 'application/octet-stream');
      assert.equal(file.headers.get('content-disposition'), "attachment; filename*=UTF-8''page%20one.html");
      assert.equal(file.headers.get('cache-control'), 'private, no-store');
      assert.ok(Buffer.from(await file.arrayBuffer()).equals(bytes), 'the same bytes');
    }

    // The same form posted again: the bucket takes it (it cannot count uses), but nothing reads
    // where it lands, and the key cannot be attached twice.
    const other = Buffer.alloc(bytes.length, 7);
    assert.equal((await post(session, other, { fileName: 'page one.html', type: 'text/html' })).status, 204);
    const again = await download(nodeB, sent.body, attachment);
    assert.ok(Buffer.from(await again.arrayBuffer()).equals(bytes), 'a reused form changes nothing');
    const twice = await send(nodeA, session.objectKey, 'again.html');
    assert.deepEqual([twice.status, twice.body.code], [400, 'messages.attachment_duplicate']);
  });

  test('expired, forged, mistyped and oversized forms are refused and nothing is attached', async () => {
    const text = Buffer.from('twelve bytes');
    const session = await attachmentSession(nodeA, { fileName: 'a.txt', contentType: 'text/plain', size: text.length });
    const options = { fileName: 'a.txt', type: 'text/plain' };
    const cases = [
      ['expired', text, options, expiredFields(session.fields, store.env.MURMIKA_S3_SECRET_KEY), 403],
      ['forged', text, options, { ...session.fields, 'x-amz-signature': '0'.repeat(64) }, 403],
      ['other key', text, options, { ...session.fields, key: 'files/x' }, 403],
      [
        'other type',
        text,
        { fileName: 'a.html', type: 'text/html' },
        { ...session.fields, 'Content-Type': 'text/html' },
        403,
      ],
      ['larger than announced', Buffer.concat([text, Buffer.from('!')]), options, session.fields, 400],
    ];
    for (const [label, bytes, fileOptions, fields, status] of cases) {
      const answer = await post(session, bytes, fileOptions, fields);
      assert.equal(answer.status, status, `${label}: ${await answer.text()}`);
    }
    const refused = await send(nodeB, session.objectKey, 'a.txt');
    assert.deepEqual([refused.status, refused.body.code], [400, 'uploads.object_invalid']);
    // Someone else's upload cannot be taken either, even once it is in the bucket.
    assert.equal((await post(session, text, options)).status, 204);
    const stolen = await send(nodeB, session.objectKey, 'a.txt', member);
    assert.deepEqual([stolen.status, stolen.body.code], [400, 'uploads.object_invalid']);
    assert.equal((await send(nodeB, session.objectKey, 'a.txt')).status, 201);
  });

  test('an upload moved by a node that died before recording it is still taken', async () => {
    const text = Buffer.from('moved, not recorded');
    const session = await attachmentSession(nodeA, { fileName: 'm.txt', contentType: 'text/plain', size: text.length });
    assert.equal((await post(session, text, { fileName: 'm.txt', type: 'text/plain' })).status, 204);
    // What a node killed between the move and the record leaves behind.
    const bucket = `/${store.bucket}`;
    const moved = await store.request('PUT', `${bucket}/files/${session.objectKey}`, '', {
      'x-amz-copy-source': `${bucket}/incoming/${session.objectKey}`,
    });
    assert.equal(moved.status, 200, await moved.text());
    assert.equal((await store.request('DELETE', `${bucket}/incoming/${session.objectKey}`)).status, 204);

    const sent = await send(nodeB, session.objectKey, 'm.txt');
    assert.equal(sent.status, 201, JSON.stringify(sent.body));
    const file = await download(nodeA, sent.body, sent.body.attachments[0]);
    assert.equal(await file.text(), 'moved, not recorded');
  });

  test('an avatar is served through a cacheable redirect and gone once removed', async () => {
    const session = await api(nodeA.origin, '/api/users/me/avatar/upload-session', {
      method: 'POST',
      token: owner.accessToken,
      body: { fileName: 'me.png', contentType: 'image/png', size: png.length },
    });
    assert.equal(session.status, 200);
    assert.equal((await post(session.body, png, { fileName: 'me.png', type: 'image/png' })).status, 204);
    const done = await api(nodeB.origin, '/api/users/me/avatar/complete', {
      method: 'POST',
      token: owner.accessToken,
      body: { objectKey: session.body.objectKey },
    });
    assert.equal(done.status, 200, JSON.stringify(done.body));
    const redirect = await fetch(done.body.avatarUrl, { redirect: 'manual' });
    assert.equal(redirect.status, 302);
    assert.equal(redirect.headers.get('cache-control'), 'public, max-age=3600');
    const served = await fetch(done.body.avatarUrl);
    assert.equal(served.status, 200);
    assert.equal(served.headers.get('content-type'), 'image/png');
    assert.ok(Buffer.from(await served.arrayBuffer()).equals(png));
    const target = redirect.headers.get('location');

    await api(nodeA.origin, '/api/users/me/avatar', { method: 'DELETE', token: owner.accessToken });
    assert.equal((await fetch(done.body.avatarUrl)).status, 404);
    // The bucket is told off the request's path, a moment later.
    await waitForAsync(async () => (await fetch(target)).status === 404, 'the bucket to let go of it');
  });
});

describe('a store that stops answering', { skip: missing ?? false }, () => {
  let relay;
  let service;
  before(async () => {
    relay = await startStallingRelay(store);
    service = await startService({ objects: relay });
  });
  after(async () => {
    await service?.stop();
    await relay?.stop();
  });

  test('holds only the completion that asked it, which then answers 503', async () => {
    const user = await registerUser(service.origin);
    const session = await api(service.origin, '/api/users/me/avatar/upload-session', {
      method: 'POST',
      token: user.accessToken,
      body: { fileName: 'me.png', contentType: 'image/png', size: png.length },
    });
    assert.equal((await post(session.body, png, { fileName: 'me.png', type: 'image/png' })).status, 204);
    const complete = () =>
      api(service.origin, '/api/users/me/avatar/complete', {
        method: 'POST',
        token: user.accessToken,
        body: { objectKey: session.body.objectKey },
      });

    relay.stall();
    const asked = relay.stalledConnection();
    let settled = false;
    const stalled = complete().finally(() => {
      settled = true;
    });
    await asked;
    // The store holds the completion; everyone else is still served meanwhile.
    const health = await fetch(`${service.origin}/api/health`);
    assert.equal(health.status, 200);
    assert.equal(settled, false, 'the health check waited for the stalled completion');

    const answer = await stalled;
    assert.deepEqual([answer.status, answer.body.code], [503, 'uploads.storage_unavailable']);
    relay.resume();
    const done = await complete();
    assert.equal(done.status, 200, JSON.stringify(done.body));
    assert.ok(done.body.avatarUrl);
  });
});

describe('the client with files in an S3 bucket', { skip: missing ?? false }, () => {
  let service;
  let browser;

  before(async () => {
    service = await startService({ demo: true, staticDir: clientDist, objects: store });
  });
  after(async () => {
    await browser?.close();
    await service?.stop();
  });

  it('posts a picture to the bucket unchanged and shows it in the channel', async () => {
    const auth = await login(service.origin, 'ayse');
    const { general } = await demoTextChannels(service.origin, auth.accessToken);
    browser = await openSignedIn(service.origin, auth);
    const { page } = browser;
    await page.getByTestId(`channel-row-${general.id}`).click();
    await page.getByTestId('composer-input').waitFor();
    await page
      .getByTestId('composer-file-input')
      .setInputFiles([{ name: 'pixel.png', mimeType: 'image/png', buffer: png }]);
    await page.getByTestId('composer-input').pressSequentially('kovadan resim');
    await page.getByTestId('composer-send').click();

    const row = page
      .getByTestId('message-scroller')
      .locator('[data-testid^="message-"]')
      .filter({ hasText: 'kovadan resim' });
    await row.waitFor({ timeout: 15000 });
    // The picture itself came back from the bucket through the service's redirect.
    await waitForAsync(
      () =>
        row.locator('img').evaluateAll((images) => images.some((image) => image.complete && image.naturalWidth > 0)),
      'the picture to load',
    );
    const sources = await row.locator('img').evaluateAll((images) => images.map((image) => image.currentSrc));
    assert.ok(
      sources.some((source) => source.startsWith(service.origin)),
      sources.join(', '),
    );
    if (process.env.MURMIKA_E2E_SCREENSHOTS) {
      await page.screenshot({ path: path.join(process.env.MURMIKA_E2E_SCREENSHOTS, 's3-attachment.png') });
    }
  });
});
