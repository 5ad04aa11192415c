// Every message a user writes arrives exactly once, against the real service: sends made while
// the browser is offline wait as pending rows and go out in order when it is back (the banner
// shows within 3 s of going offline); a burst typed while the service is killed with SIGKILL and
// restarted is stored message by message, none lost, none twice, none merged.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { demoTextChannels } from '../lib/demoCommunity.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

let service;
let port;
let dataDir;
let general;

async function generalMessages(token) {
  const answer = await api(service.origin, `/api/channels/${general.id}/messages?limit=100`, { token });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  return answer.body.messages;
}

/** Contents of the stored messages that start with `prefix`, oldest first. */
async function storedWith(token, prefix) {
  return (await generalMessages(token)).map((message) => message.content).filter((content) => content.includes(prefix));
}

async function openGeneral(auth) {
  const client = await openSignedIn(service.origin, auth);
  await client.page.getByTestId(`channel-row-${general.id}`).click();
  await client.page.getByTestId('composer-input').waitFor();
  await client.page.waitForFunction(() => !document.querySelector('.connection-banner'), null, { timeout: 15000 });
  return client;
}

async function typeAndSend(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  port = Number(new URL(service.origin).port);
  dataDir = service.dataDir;
  const auth = await login(service.origin, 'ayse');
  ({ general } = await demoTextChannels(service.origin, auth.accessToken));
  assert.ok(general, 'the demo server has #general');
});

after(async () => {
  await service?.stop();
  const { rm } = await import('node:fs/promises');
  await rm(dataDir, { recursive: true, force: true });
});

describe('the outbox', () => {
  it('keeps offline sends as pending rows and sends them in order, once each, when the browser is back', async () => {
    const auth = await login(service.origin, 'ayse');
    const client = await openGeneral(auth);
    const { page, context } = client;
    try {
      const wentOffline = Date.now();
      await context.setOffline(true);
      await page.locator('.connection-banner').waitFor({ timeout: 3000 });
      const noticedAfterMs = Date.now() - wentOffline;
      assert.ok(noticedAfterMs < 3000, `the banner showed after ${noticedAfterMs} ms`);

      const texts = ['offline-1', 'offline-2', 'offline-3', 'offline-4', 'offline-5'];
      await page.getByTestId('composer-input').focus();
      for (const text of texts) await typeAndSend(page, text);
      // The box is empty and every message waits as a pending row, in the order written.
      assert.equal(await page.getByTestId('composer-input').inputValue(), '');
      const rows = page.getByTestId('outbox-row');
      await waitForAsync(async () => (await rows.count()) === texts.length, 'five pending rows');
      assert.deepEqual(
        await rows.allTextContents().then((all) => all.map((row) => row.replace(/Sending….*$/, ''))),
        texts,
      );
      assert.deepEqual(await storedWith(auth.accessToken, 'offline-'), []);

      await context.setOffline(false);
      await waitForAsync(
        async () => (await storedWith(auth.accessToken, 'offline-')).length >= texts.length,
        'the offline sends to be stored',
        20000,
      );
      await page.waitForFunction(() => !document.querySelector('.connection-banner'), null, { timeout: 15000 });
      await waitForAsync(async () => (await rows.count()) === 0, 'the pending rows to be replaced');
      // Stored once each, in the order written; the timeline shows each once.
      assert.deepEqual(await storedWith(auth.accessToken, 'offline-'), texts);
      for (const text of texts) {
        await waitForAsync(
          async () => (await page.getByTestId('message-scroller').getByText(text, { exact: true }).count()) === 1,
          `${text} once in the timeline`,
        );
      }
    } finally {
      await client.close();
    }
  });

  it('stores every message of a burst typed through a kill -9 and restart exactly once, none merged', async () => {
    const auth = await login(service.origin, 'mert');
    const client = await openGeneral(auth);
    const { page } = client;
    const texts = Array.from({ length: 30 }, (_, i) => `burst-${String(i + 1).padStart(2, '0')}`);
    try {
      await page.getByTestId('composer-input').focus();
      for (const [index, text] of texts.entries()) {
        if (index === 10) await service.stop({ keepData: true, signal: 'SIGKILL' });
        if (index === 20) service = await startService({ staticDir: clientDist, dataDir, port });
        await typeAndSend(page, text);
      }
      assert.equal(await page.getByTestId('composer-input').inputValue(), '');
      await waitForAsync(
        async () => (await storedWith(auth.accessToken, 'burst-')).length >= texts.length,
        'the burst to be stored',
        60000,
      );
      await waitForAsync(
        async () => (await page.getByTestId('outbox-row').count()) === 0,
        'the outbox to empty',
        20000,
      );
      assert.deepEqual(await storedWith(auth.accessToken, 'burst-'), texts);
    } finally {
      await client.close();
    }
  });
});
