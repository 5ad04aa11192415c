// The desktop host with stored files in an S3 bucket (SeaweedFS on loopback): its presigned form
// post reaches the bucket as the service issued it, and saving an attachment follows the
// service's redirect to the bucket and writes the bytes where the save dialog pointed.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { api, registerUser } from '../lib/accounts.mjs';
import { invoke, startHost } from '../lib/host.mjs';
import { objectStoreMissing, startObjectStore } from '../lib/objects.mjs';
import { startService } from '../lib/service.mjs';

const work = mkdtempSync(path.join(tmpdir(), 'murmika-host-s3-'));
const savedFile = path.join(work, 'saved.txt');
let store;
let service;
let host;

before(async () => {
  if (objectStoreMissing()) return;
  store = await startObjectStore();
  service = await startService({ objects: store });
  host = await startHost({ env: { MURMIKA_SAVE_DIALOG_ANSWER: savedFile } });
});
after(async () => {
  await host?.stop();
  await service?.stop();
  await store?.stop();
  rmSync(work, { recursive: true, force: true });
});

test(
  'the host uploads to the bucket and saves the file back from it',
  { skip: objectStoreMissing() ?? false },
  async () => {
    const owner = await registerUser(service.origin);
    const server = (
      await api(service.origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name: 'Host' } })
    ).body;
    const channel = (
      await api(service.origin, `/api/servers/${server.id}/channels`, { token: owner.accessToken })
    ).body.find((c) => c.type === 'text');
    const bytes = Buffer.from('rapor: masaüstünden kovaya\n'.repeat(40));
    const session = await api(service.origin, `/api/channels/${channel.id}/messages/attachments/upload-session`, {
      method: 'POST',
      token: owner.accessToken,
      body: { fileName: 'rapor.txt', contentType: 'text/plain', size: bytes.length },
    });
    assert.equal(session.status, 200);
    assert.ok(session.body.uploadUrl.startsWith(store.endpoint));

    const posted = await invoke(host.page, 'upload_presigned_post', {
      url: session.body.uploadUrl,
      fields: session.body.fields,
      fileName: 'rapor.txt',
      fileBytes: [...bytes],
    });
    assert.deepEqual(posted, { ok: true, value: null });

    const sent = await api(service.origin, `/api/channels/${channel.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: '', attachments: [{ objectKey: session.body.objectKey, fileName: 'rapor.txt' }] },
    });
    assert.equal(sent.status, 201, JSON.stringify(sent.body));
    const link = await api(
      service.origin,
      `/api/channels/${channel.id}/messages/${sent.body.id}/attachments/${sent.body.attachments[0].id}/access-url`,
      { token: owner.accessToken },
    );
    const saved = await invoke(host.page, 'download_attachment_to_path', { url: link.body.url, fileName: 'rapor.txt' });
    assert.deepEqual(saved, { ok: true, value: savedFile });
    assert.ok(readFileSync(savedFile).equals(bytes), 'the same bytes');
  },
);
