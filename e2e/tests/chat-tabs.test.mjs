// Two tabs of one account in one browser agree within a second: a channel or a conversation read
// in one tab loses its unread mark in the other, and a message waiting in one tab's outbox shows
// in the other and is stored once.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, registerUser } from '../lib/accounts.mjs';
import { demoTextChannels } from '../lib/demoCommunity.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

let service;
let general;
let design;
let ayseAuth;
let mertAuth;
let browser;
let first;
let second;

async function openChannel(page, channelId) {
  await page.getByTestId(`channel-row-${channelId}`).click();
  await page.getByTestId('composer-input').waitFor();
}

async function secondTab() {
  const page = await browser.context.newPage();
  await page.goto(`${service.origin}/`);
  await page.waitForSelector('.loading-card', { state: 'detached', timeout: 20000 });
  return page;
}

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayseAuth = await login(service.origin, 'ayse');
  mertAuth = await login(service.origin, 'mert');
  ({ general, design } = await demoTextChannels(service.origin, ayseAuth.accessToken));
  browser = await openSignedIn(service.origin, ayseAuth);
  first = browser.page;
  second = await secondTab();
});

after(async () => {
  await browser?.close();
  await service?.stop();
});

describe('two tabs of one account', () => {
  it('agree on unread counts: reading a channel in one tab clears it in the other within a second', async () => {
    await openChannel(first, design.id);
    await openChannel(second, design.id);
    const posted = await api(service.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST', token: mertAuth.accessToken, body: { content: 'for both tabs' },
    });
    assert.equal(posted.status, 201);
    for (const page of [first, second]) await page.getByTestId(`channel-unread-${general.id}`).waitFor({ timeout: 10000 });

    // Read is when the service has stored the read position.
    const stored = first.waitForResponse((response) => response.url().endsWith(`/channels/${general.id}/read-state`) && response.ok());
    await openChannel(first, general.id);
    await stored;
    const readAt = Date.now();
    await second.getByTestId(`channel-unread-${general.id}`).waitFor({ state: 'detached', timeout: 1000 });
    assert.ok(Date.now() - readAt <= 1000);
  });

  it('share the outbox: a message waiting in one tab shows in the other and is stored once', async () => {
    await openChannel(second, general.id);
    await browser.context.setOffline(true);
    await first.getByTestId('composer-input').fill('waiting in two tabs');
    await first.keyboard.press('Enter');
    const row = (page) => page.getByTestId('outbox-row').filter({ hasText: 'waiting in two tabs' });
    await row(first).waitFor({ timeout: 5000 });
    await row(second).waitFor({ timeout: 1000 });

    await browser.context.setOffline(false);
    const stored = async () =>
      (await api(service.origin, `/api/channels/${general.id}/messages?limit=100`, { token: mertAuth.accessToken })).body.messages.filter(
        (message) => message.content === 'waiting in two tabs',
      );
    await waitForAsync(async () => (await stored()).length === 1, 'the message to be stored', 20000);
    for (const page of [first, second]) {
      await waitForAsync(async () => (await row(page).count()) === 0, 'the outbox rows to go');
      await waitForAsync(
        async () => (await page.getByTestId('message-scroller').getByText('waiting in two tabs', { exact: true }).count()) === 1,
        'the message once in each timeline',
      );
    }
    assert.equal((await stored()).length, 1);
  });

  it('agree on conversations: reading one in one tab clears its badge in the other within a second', async () => {
    const post = (token, path, body) => api(service.origin, path, { method: 'POST', token, body });
    // A conversation with Mert is on screen in both tabs; the one with Cem gets the new message.
    const withMert = (await post(mertAuth.accessToken, `/api/conversations/direct/${ayseAuth.user.id}`)).body;
    await post(mertAuth.accessToken, `/api/conversations/${withMert.id}/messages`, { content: 'on screen in both tabs' });
    const cem = await registerUser(service.origin, { username: `cem${process.pid}`, displayName: 'Cem Tabs' });
    const rows = (page) => page.getByRole('list', { name: 'Conversations' });
    for (const page of [first, second]) {
      await page.getByTestId('rail-home').click();
      await page.locator('.conversation-centre__messages').getByText('on screen in both tabs', { exact: true }).waitFor({ timeout: 15000 });
    }
    const withCem = (await post(cem.accessToken, `/api/conversations/direct/${ayseAuth.user.id}`)).body;
    assert.equal((await post(cem.accessToken, `/api/conversations/${withCem.id}/messages`, { content: 'unread in two tabs' })).status, 201);
    const badge = (page) => rows(page).getByRole('button').filter({ hasText: 'Cem Tabs' }).locator('.conversation-row__unread');
    for (const page of [first, second]) await badge(page).waitFor({ timeout: 10000 });

    await rows(first).getByRole('button').filter({ hasText: 'Cem Tabs' }).click();
    await badge(first).waitFor({ state: 'detached', timeout: 5000 });
    const readAt = Date.now();
    await badge(second).waitFor({ state: 'detached', timeout: 1000 });
    assert.ok(Date.now() - readAt <= 1000);
  });
});
