// Chat inside the real desktop host (over CDP, under Xvfb) against the local demo service: the
// signed-in user sees the demo channel's messages, sends one from the composer, sees another
// member's message arrive live, and saves an attachment through the host's save dialog (answered
// by MURMIKA_SAVE_DIALOG_ANSWER) with the file's bytes intact.
//
// The host talks to the API origin it was built with (MURMIKA_API_ORIGIN, by default
// http://127.0.0.1:8787), so the service is started on that port. The page is driven with in-page
// clicks and waitForFunction rather than Playwright's actionability checks.

import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startHost } from '../lib/host.mjs';
import { startService } from '../lib/service.mjs';
import { login, waitForAsync } from '../lib/session.mjs';

const apiOrigin = new URL(process.env.MURMIKA_API_ORIGIN || 'http://127.0.0.1:8787');

let service;
let host;
let page;
let workDir;
let savedFile;
let ayse;
let mert;
let general;

async function post(channelId, auth, body) {
  const answer = await api(service.origin, `/api/channels/${channelId}/messages`, {
    method: 'POST',
    token: auth.accessToken,
    body: { replyToMessageId: null, ...body },
  });
  assert.equal(answer.status, 201, JSON.stringify(answer.body));
  return answer.body;
}

async function attach(channelId, auth, fileName, bytes) {
  const session = await api(service.origin, `/api/channels/${channelId}/messages/attachments/upload-session`, {
    method: 'POST',
    token: auth.accessToken,
    body: { fileName, contentType: 'application/octet-stream', size: bytes.length },
  });
  assert.equal(session.status, 200, JSON.stringify(session.body));
  const form = new FormData();
  for (const [name, value] of Object.entries(session.body.fields)) form.append(name, value);
  form.append('file', new Blob([bytes], { type: 'application/octet-stream' }), fileName);
  const uploaded = await fetch(session.body.uploadUrl, { method: 'POST', body: form });
  assert.equal(uploaded.status, 204);
  return { objectKey: session.body.objectKey, fileName };
}

/** Clicks the first element matching `selector` inside the page (no actionability checks). */
async function clickIn(selector, within = null) {
  await page.waitForFunction(
    ([sel, root]) => (root ? document.querySelector(root)?.querySelector(sel) : document.querySelector(sel)) != null,
    [selector, within],
    { timeout: 20000 },
  );
  await page.evaluate(
    ([sel, root]) => (root ? document.querySelector(root).querySelector(sel) : document.querySelector(sel)).click(),
    [selector, within],
  );
}

const scrollerHasText = (text) =>
  page.waitForFunction(
    (wanted) => document.querySelector('[data-testid="message-scroller"]')?.textContent.includes(wanted),
    text,
    { timeout: 20000 },
  );

before(async () => {
  service = await startService({ demo: true, port: Number(apiOrigin.port) });
  ayse = await login(service.origin, 'ayse');
  mert = await login(service.origin, 'mert');
  const servers = await api(service.origin, '/api/servers', { token: ayse.accessToken });
  const channels = await api(service.origin, `/api/servers/${servers.body[0].id}/channels`, {
    token: ayse.accessToken,
  });
  general = channels.body.find((channel) => channel.name === 'general');
  assert.ok(general, 'the demo server has #general');

  workDir = await mkdtemp(path.join(tmpdir(), 'murmika-host-chat-'));
  savedFile = path.join(workDir, 'saved-attachment.bin');
  host = await startHost({ env: { MURMIKA_SAVE_DIALOG_ANSWER: savedFile } });
  page = host.page;
  // Sign in by storing the session the way the client keeps it, then start the client afresh.
  await page.evaluate((session) => {
    localStorage.setItem('accessToken', session.accessToken);
    localStorage.setItem('refreshToken', session.refreshToken);
    localStorage.setItem('user', JSON.stringify(session.user));
  }, ayse);
  await page.reload();
  await page.waitForFunction(() => !!document.querySelector('[data-testid="chat-header"]'), null, { timeout: 120000 });
});
after(async () => {
  await host?.stop();
  await service?.stop();
  if (workDir) await rm(workDir, { recursive: true, force: true });
});

describe('chat in the desktop host', () => {
  it('shows the demo channel with its messages once signed in', async () => {
    await clickIn(`[data-testid="channel-row-${general.id}"]`);
    await page.waitForFunction(
      (name) => document.querySelector('[data-testid="chat-header"]')?.textContent.includes(name),
      general.name,
    );
    await scrollerHasText('Hi everyone, this is the general channel.');
  });

  it('sends a message from the composer', async () => {
    const text = `Sent from the desktop ${Date.now()}`;
    await page.waitForFunction(() => !!document.querySelector('[data-testid="composer-input"]'));
    await page.evaluate((value) => {
      const box = document.querySelector('[data-testid="composer-input"]');
      box.focus();
      // React keeps the box's value: set it the way typing does and announce the input.
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, value);
      box.dispatchEvent(new Event('input', { bubbles: true }));
    }, text);
    await page.waitForFunction(() => !document.querySelector('[data-testid="composer-send"]')?.disabled);
    await clickIn('[data-testid="composer-send"]');
    await scrollerHasText(text);
    const stored = await waitForAsync(async () => {
      const answer = await api(service.origin, `/api/channels/${general.id}/messages`, { token: mert.accessToken });
      return answer.body?.messages?.find((message) => message.content === text);
    }, 'the message to reach the service');
    assert.equal(stored.authorId, ayse.user.id);
  });

  it('shows another member’s message live', async () => {
    const text = `Live from Mert ${Date.now()}`;
    const sent = await post(general.id, mert, { content: text });
    await page.waitForFunction((id) => !!document.querySelector(`[data-testid="message-${id}"]`), sent.id, {
      timeout: 20000,
    });
    await scrollerHasText(text);
  });

  it('saves an attachment through the save dialog with its bytes intact', async () => {
    const bytes = randomBytes(96 * 1024);
    const attachment = await attach(general.id, mert, 'sketches.bin', bytes);
    const sent = await post(general.id, mert, { content: 'the sketches', attachments: [attachment] });
    const row = `[data-testid="message-${sent.id}"]`;
    await page.waitForFunction((sel) => !!document.querySelector(sel)?.querySelector('.attachment-save'), row, {
      timeout: 20000,
    });
    await clickIn('.attachment-save', row);
    const saved = await waitForAsync(
      async () => {
        const content = await readFile(savedFile).catch(() => null);
        return content && content.length === bytes.length ? content : null;
      },
      'the saved file',
      30000,
    );
    assert.ok(saved.equals(bytes), 'the saved file has the attachment’s bytes');
  });
});
