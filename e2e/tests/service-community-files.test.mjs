// Files in the community: message attachments by object key and the server icon.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';

const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

async function upload(session, bytes, fileName, type) {
  const form = new FormData();
  for (const [name, value] of Object.entries(session.fields)) form.append(name, value);
  form.append('file', new Blob([bytes], { type }), fileName);
  const posted = await fetch(session.uploadUrl, { method: 'POST', body: form });
  assert.equal(posted.status, 204);
}

describe('community files', () => {
  let service;
  let owner;
  let member;
  let server;
  let channel;

  before(async () => {
    service = await startService();
    owner = await registerUser(service.origin);
    member = await registerUser(service.origin);
    server = (
      await api(service.origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name: 'Files' } })
    ).body;
    channel = (await api(service.origin, `/api/servers/${server.id}/channels`, { token: owner.accessToken })).body.find(
      (c) => c.type === 'text',
    );
    const invite = (
      await api(service.origin, `/api/servers/${server.id}/invites`, {
        method: 'POST',
        token: owner.accessToken,
        body: { expiresInHours: 24 },
      })
    ).body;
    await api(service.origin, `/api/invites/${invite.code}/join`, { method: 'POST', token: member.accessToken });
  });
  after(async () => {
    await service?.stop();
  });

  test('an uploaded file is attached once, and readers get a fresh working link', async () => {
    const text = Buffer.from('hello file');
    const session = await api(service.origin, `/api/channels/${channel.id}/messages/attachments/upload-session`, {
      method: 'POST',
      token: owner.accessToken,
      body: { fileName: 'notes.txt', contentType: 'text/plain', size: text.length },
    });
    assert.equal(session.status, 200);
    await upload(session.body, text, 'notes.txt', 'text/plain');

    const sent = await api(service.origin, `/api/channels/${channel.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: {
        content: '',
        replyToMessageId: null,
        attachments: [{ objectKey: session.body.objectKey, fileName: 'notes.txt' }],
      },
    });
    assert.equal(sent.status, 201);
    const [attachment] = sent.body.attachments;
    assert.equal(attachment.fileName, 'notes.txt');
    assert.equal(attachment.sizeBytes, text.length);
    assert.equal(attachment.isImage, false);

    const link = await api(
      service.origin,
      `/api/channels/${channel.id}/messages/${sent.body.id}/attachments/${attachment.id}/access-url`,
      { token: member.accessToken },
    );
    assert.equal(link.status, 200);
    const downloaded = await fetch(link.body.url);
    assert.equal(await downloaded.text(), 'hello file');

    const cases = [
      [
        owner,
        { attachments: [{ objectKey: session.body.objectKey, fileName: 'again.txt' }] },
        'messages.attachment_duplicate',
      ],
      [
        member,
        { attachments: [{ objectKey: session.body.objectKey, fileName: 'stolen.txt' }] },
        'uploads.object_invalid',
      ],
      [owner, { attachments: [{ objectKey: '../../etc/passwd', fileName: 'x' }] }, 'uploads.object_invalid'],
      [owner, { attachments: 'all' }, 'messages.attachment_upload_invalid'],
    ];
    for (const [who, body, code] of cases) {
      const answer = await api(service.origin, `/api/channels/${channel.id}/messages`, {
        method: 'POST',
        token: who.accessToken,
        body: { content: 'x', ...body },
      });
      assert.equal(answer.status, 400, JSON.stringify(body));
      assert.equal(answer.body.code, code);
    }
  });

  test('the owner sets and removes the server icon; members may not', async () => {
    const refused = await api(service.origin, `/api/servers/${server.id}/icon/upload-session`, {
      method: 'POST',
      token: member.accessToken,
      body: { fileName: 'i.png', contentType: 'image/png', size: png.length },
    });
    assert.equal(refused.status, 403);
    const session = await api(service.origin, `/api/servers/${server.id}/icon/upload-session`, {
      method: 'POST',
      token: owner.accessToken,
      body: { fileName: 'i.png', contentType: 'image/png', size: png.length },
    });
    assert.equal(session.status, 200);
    const early = await api(service.origin, `/api/servers/${server.id}/icon/complete`, {
      method: 'POST',
      token: owner.accessToken,
      body: { objectKey: session.body.objectKey },
    });
    assert.equal(early.status, 400, 'completing before the upload is refused');
    assert.equal(early.body.code, 'moderation.server_media_invalid');
    await upload(session.body, png, 'i.png', 'image/png');
    const done = await api(service.origin, `/api/servers/${server.id}/icon/complete`, {
      method: 'POST',
      token: owner.accessToken,
      body: { objectKey: session.body.objectKey },
    });
    assert.equal(done.status, 200);
    assert.equal((await fetch(done.body.iconUrl)).status, 200);
    const removed = await api(service.origin, `/api/servers/${server.id}/icon`, {
      method: 'DELETE',
      token: owner.accessToken,
    });
    assert.equal(removed.body.iconUrl, null);
    const state = await api(service.origin, `/api/servers/${server.id}/voice-state`, { token: member.accessToken });
    assert.equal(state.status, 200);
    assert.deepEqual(
      state.body.flatMap((room) => room.participants),
      [],
      'nobody is in voice',
    );
  });
});
