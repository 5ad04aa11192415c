// Message actions between two members in two browsers: an edit shows "Edited" for the other
// member live, a deletion removes the message live, a reaction chosen in the picker reaches the
// other member, a pinned message appears in the pins panel, and a search finds a message and
// jumps to it with the highlight.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

let service;
let ayseAuth;
let mertAuth;
let general;
let ayse;
let mert;

const messageRow = (client, text) =>
  client.page.getByTestId('message-scroller').locator('[data-testid^="message-"]').filter({ hasText: text });

async function say(auth, content) {
  const answer = await api(service.origin, `/api/channels/${general.id}/messages`, {
    method: 'POST',
    token: auth.accessToken,
    body: { content },
  });
  assert.equal(answer.status, 201);
  return answer.body;
}

async function openGeneral(client) {
  await client.page.getByTestId(`channel-row-${general.id}`).click();
  await client.page.getByTestId('composer-input').waitFor();
}

async function action(client, text, name) {
  const row = messageRow(client, text);
  await row.hover();
  await row.getByRole('button', { name }).click();
}

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayseAuth = await login(service.origin, 'ayse');
  mertAuth = await login(service.origin, 'mert');
  const server = (await api(service.origin, '/api/servers', { token: ayseAuth.accessToken })).body[0];
  const channels = (await api(service.origin, `/api/servers/${server.id}/channels`, { token: ayseAuth.accessToken }))
    .body;
  general = channels.find((channel) => channel.name === 'general');
  [ayse, mert] = await Promise.all([openSignedIn(service.origin, ayseAuth), openSignedIn(service.origin, mertAuth)]);
  await Promise.all([openGeneral(ayse), openGeneral(mert)]);
});
after(async () => {
  await Promise.allSettled([ayse?.close(), mert?.close()]);
  await service?.stop();
});

describe('message actions between two members', () => {
  it('an edit saved with Enter shows "Edited" for the other member; Escape cancels', async () => {
    await say(ayseAuth, 'first draft of the plan');
    await messageRow(mert, 'first draft of the plan').waitFor({ timeout: 10000 });
    await action(ayse, 'first draft of the plan', 'Edit message');
    const editor = ayse.page.getByTestId('message-editor-input');
    await editor.press('Escape');
    assert.equal(await editor.count(), 0);

    await action(ayse, 'first draft of the plan', 'Edit message');
    await editor.fill('final plan, reviewed');
    await editor.press('Enter');
    const seen = messageRow(mert, 'final plan, reviewed');
    await seen.getByText('(Edited)').waitFor({ timeout: 10000 });
  });

  it('a deletion after confirming removes the message for the other member', async () => {
    await say(ayseAuth, 'this one goes away');
    await messageRow(mert, 'this one goes away').waitFor({ timeout: 10000 });
    await action(ayse, 'this one goes away', 'Delete message');
    await ayse.page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
    await messageRow(mert, 'this one goes away').waitFor({ state: 'detached', timeout: 10000 });
    await messageRow(ayse, 'this one goes away').waitFor({ state: 'detached', timeout: 10000 });
  });

  it('a reaction from the picker reaches the other member, and a second press takes it back', async () => {
    await say(ayseAuth, 'react to this please');
    await messageRow(mert, 'react to this please').waitFor({ timeout: 10000 });
    await action(mert, 'react to this please', 'Add reaction');
    await mert.page.getByRole('button', { name: 'React with 🚀' }).click();
    const pill = messageRow(ayse, 'react to this please').getByRole('button', { name: '🚀 ile tepki verildi, 1 kişi' });
    await pill.waitFor({ timeout: 10000 });
    const own = messageRow(mert, 'react to this please').getByRole('button', { name: '🚀 ile tepki verildi, 1 kişi' });
    assert.equal(await own.getAttribute('aria-pressed'), 'true');
    await own.click();
    await pill.waitFor({ state: 'detached', timeout: 10000 });
  });

  it('a pinned message appears in the pins panel', async () => {
    await say(mertAuth, 'remember the launch date');
    await messageRow(ayse, 'remember the launch date').waitFor({ timeout: 10000 });
    await action(ayse, 'remember the launch date', 'Pin message');
    await messageRow(ayse, 'remember the launch date').getByText('Pinned').waitFor({ timeout: 10000 });
    await ayse.page.getByRole('button', { name: 'Pinned messages' }).click();
    const panel = ayse.page.getByRole('complementary', { name: 'Channel pins' });
    await panel.getByText('remember the launch date').waitFor({ timeout: 10000 });
    await ayse.page.getByRole('button', { name: 'Close pins' }).click();
  });

  it('a search finds an older message and jumps to it with the highlight', async () => {
    const target = await say(mertAuth, 'the zebra protocol is ready');
    for (let index = 0; index < 40; index += 1) await say(ayseAuth, `filler message ${index}`);
    await messageRow(ayse, 'filler message 39').waitFor({ timeout: 10000 });
    const box = ayse.page.getByRole('searchbox', { name: 'Search messages' });
    await box.fill('ze');
    const panel = ayse.page.getByRole('complementary', { name: 'Search results' });
    await panel.getByText('Type at least 3 characters.').waitFor();
    await box.fill('zebra');
    await panel.getByText('1 result').waitFor({ timeout: 10000 });
    await panel.getByRole('button', { name: /the zebra protocol is ready/ }).click();
    const row = ayse.page.getByTestId(`message-${target.id}`);
    await waitForAsync(
      async () => (await row.getAttribute('aria-current')) === 'true',
      'the found message highlighted',
    );
    assert.equal(await panel.count(), 0);
  });
});
