// A full disk under the real service: its data directory on a 24 MiB tmpfs, filled to the last
// byte. Every write answers 507 common.storage_full (a message, an upload session, an upload, a
// sign-in, a token refresh), reads keep working, no half-written upload stays, the signed-in
// client is not signed out and its message waits as a pending row; once space is freed the
// service takes writes again without a restart and the pending message is stored once.
// Needs root (mount); skipped with a reason where mounting is not permitted.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createWriteStream } from 'node:fs';
import { mkdtemp, readdir, rm, rmdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { demoTextChannels } from '../lib/demoCommunity.mjs';
import { startService, testDatabase } from '../lib/service.mjs';
import { clientDist, DEMO_PASSWORD, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

const run = promisify(execFile);

let mountPoint = null;
let skipReason = null;
let service;

async function mountTmpfs() {
  const dir = await mkdtemp(path.join(tmpdir(), 'murmika-full-disk-'));
  try {
    await run('mount', ['-t', 'tmpfs', '-o', 'size=24m', 'tmpfs', dir]);
    return dir;
  } catch (error) {
    await rmdir(dir).catch(() => undefined);
    skipReason = `mounting a tmpfs is not permitted here (${String(error.stderr || error.message).trim()})`;
    return null;
  }
}

/** Writes zeros into `file` until the file system refuses: the disk is then full. */
function fillUp(file) {
  return new Promise((resolve) => {
    const out = createWriteStream(file);
    const chunk = Buffer.alloc(256 * 1024);
    const more = () => {
      while (out.write(chunk)) {
        /* keep writing until the buffer is full or the disk is */
      }
    };
    out.on('drain', more);
    out.on('error', () => {
      // The last chunk did not fit; top up with small pieces so not a byte is left.
      out.destroy();
      const tail = createWriteStream(file, { flags: 'a' });
      const small = Buffer.alloc(512);
      const step = () => tail.write(small, (error) => (error ? tail.destroy() : step()));
      tail.on('close', resolve);
      tail.on('error', () => tail.destroy());
      step();
    });
    more();
  });
}

function formFor(session, bytes) {
  const form = new FormData();
  for (const [name, value] of Object.entries(session.fields)) form.append(name, value);
  form.append('file', new Blob([bytes], { type: 'text/plain' }), 'note.txt');
  return form;
}

before(async () => {
  if (testDatabase !== 'sqlite') {
    // The database then lives on its own server's disk, not in the filled data directory.
    skipReason = `the database is ${testDatabase}, outside the data directory`;
    return;
  }
  mountPoint = await mountTmpfs();
  if (!mountPoint) return;
  service = await startService({ demo: true, staticDir: clientDist, dataDir: path.join(mountPoint, 'data') });
});

after(async () => {
  await service?.stop();
  if (mountPoint) {
    await run('umount', [mountPoint]).catch(() => run('umount', ['-l', mountPoint]));
    await rmdir(mountPoint).catch(() => undefined);
  }
});

describe('a full disk', () => {
  it('refuses writes with 507, keeps reads and the session, and recovers once space is freed', async (t) => {
    if (skipReason) {
      t.skip(skipReason);
      return;
    }
    const auth = await login(service.origin, 'ayse');
    const token = auth.accessToken;
    const { general } = await demoTextChannels(service.origin, token);
    const messagesPath = `/api/channels/${general.id}/messages`;
    const uploadSession = (
      await api(service.origin, `${messagesPath}/attachments/upload-session`, {
        method: 'POST',
        token,
        body: { fileName: 'note.txt', contentType: 'text/plain', size: 64 * 1024 },
      })
    ).body;
    assert.ok(uploadSession.objectKey, 'an upload session before the disk fills');

    const client = await openSignedIn(service.origin, auth);
    const filler = path.join(mountPoint, 'filler');
    try {
      await client.page.getByTestId(`channel-row-${general.id}`).click();
      await client.page.getByTestId('composer-input').waitFor();

      await fillUp(filler);
      const stored = () => api(service.origin, `${messagesPath}?limit=100`, { token });
      const before = (await stored()).body.messages.length;

      const writes = [
        [
          'a message',
          () =>
            api(service.origin, messagesPath, {
              method: 'POST',
              token,
              body: { content: 'on a full disk', nonce: 'full-1' },
            }),
        ],
        [
          'an upload session',
          () =>
            api(service.origin, `${messagesPath}/attachments/upload-session`, {
              method: 'POST',
              token,
              body: { fileName: 'b.txt', contentType: 'text/plain', size: 10 },
            }),
        ],
        [
          'a sign-in',
          () =>
            api(service.origin, '/api/auth/login', {
              method: 'POST',
              body: { identifier: 'mert', password: DEMO_PASSWORD },
            }),
        ],
        [
          'a token refresh',
          () => api(service.origin, '/api/auth/refresh', { method: 'POST', body: { token: auth.refreshToken } }),
        ],
        [
          'an upload',
          async () => {
            const posted = await fetch(uploadSession.uploadUrl, {
              method: 'POST',
              body: formFor(uploadSession, Buffer.alloc(64 * 1024, 120)),
            });
            return { status: posted.status, body: await posted.json().catch(() => null) };
          },
        ],
      ];
      for (const [what, write] of writes) {
        const answer = await write();
        assert.equal(answer.status, 507, `${what}: ${JSON.stringify(answer.body)}`);
        assert.equal(answer.body?.code, 'common.storage_full', what);
      }
      // No half-written upload stays behind.
      const objects = await readdir(path.join(mountPoint, 'data', 'objects')).catch(() => []);
      assert.deepEqual(
        objects.filter((name) => name.startsWith(uploadSession.objectKey)),
        [],
      );
      // Reads keep working.
      const read = await stored();
      assert.equal(read.status, 200);
      assert.equal(read.body.messages.length, before);

      // The client: its message waits as a pending row and the user stays signed in.
      await client.page.getByTestId('composer-input').fill('written while the disk was full');
      await client.page.keyboard.press('Enter');
      await client.page
        .getByTestId('outbox-row')
        .filter({ hasText: 'written while the disk was full' })
        .waitFor({ timeout: 10000 });
      assert.equal(await client.page.getByTestId('outbox-row').getAttribute('data-status'), 'pending');
      assert.ok(await client.page.evaluate(() => localStorage.getItem('refreshToken')), 'the session is kept');
      assert.equal(await client.page.getByTestId('composer-input').count(), 1, 'still in the workspace');

      await rm(filler);
      // Without a restart: the refused message goes with its nonce, the pending row follows.
      const retried = await api(service.origin, messagesPath, {
        method: 'POST',
        token,
        body: { content: 'on a full disk', nonce: 'full-1' },
      });
      assert.equal(retried.status, 201, JSON.stringify(retried.body));
      assert.equal(
        (await api(service.origin, '/api/auth/refresh', { method: 'POST', body: { token: auth.refreshToken } })).status,
        200,
      );
      await waitForAsync(
        async () =>
          (await stored()).body.messages.some((message) => message.content === 'written while the disk was full'),
        'the pending message to be stored',
        40000,
      );
      await waitForAsync(
        async () => (await client.page.getByTestId('outbox-row').count()) === 0,
        'the outbox to empty',
      );
      const contents = (await stored()).body.messages.map((message) => message.content);
      assert.equal(contents.filter((content) => content === 'written while the disk was full').length, 1);
      assert.equal(contents.filter((content) => content === 'on a full disk').length, 1);
    } finally {
      await rm(filler, { force: true });
      await client.close();
    }
  });
});
