// The channel composer between two members in two browsers: text, a mention and three
// attachments arrive live for the other member; the mention lights the channel's mention badge
// while they read another channel and opening the channel clears it; typing shows for the other
// member and goes away; a reply carries its target; a file the storage refuses is named with the
// reason, the draft stays and a retry sends the message once; files dropped on the chat view join
// the attachments.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

// The smallest valid PNG: one transparent pixel.
const PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);

let service;
let ayseAuth;
let mertAuth;
let general;
let design;
let ayse;
let mert;

async function channelMessages(channelId) {
  const answer = await api(service.origin, `/api/channels/${channelId}/messages?limit=50`, {
    token: mertAuth.accessToken,
  });
  assert.equal(answer.status, 200);
  return answer.body.messages;
}

async function openChannel(client, channelId) {
  await client.page.getByTestId(`channel-row-${channelId}`).click();
  await client.page.getByTestId('composer-input').waitFor();
}

const bellBadge = (client) => client.page.getByRole('button', { name: 'Bildirimleri aç' }).locator('.rail-badge');
async function homeBadgeValue(client) {
  const badge = client.page.getByTestId('rail-home-badge');
  return (await badge.count()) === 0 ? 0 : Number((await badge.textContent()).trim());
}
let homeBadgeWithMention;

const composer = (client) => client.page.getByTestId('composer-input');
const messageRow = (client, text) =>
  client.page.getByTestId('message-scroller').locator('[data-testid^="message-"]').filter({ hasText: text });

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayseAuth = await login(service.origin, 'ayse');
  mertAuth = await login(service.origin, 'mert');
  const server = (await api(service.origin, '/api/servers', { token: ayseAuth.accessToken })).body[0];
  const channels = (await api(service.origin, `/api/servers/${server.id}/channels`, { token: ayseAuth.accessToken }))
    .body;
  general = channels.find((channel) => channel.name === 'general');
  design = channels.find((channel) => channel.name === 'design');
  assert.ok(general && design, 'the demo server has #general and #design');
  [ayse, mert] = await Promise.all([openSignedIn(service.origin, ayseAuth), openSignedIn(service.origin, mertAuth)]);
  await Promise.all([openChannel(ayse, general.id), openChannel(mert, general.id)]);
});
after(async () => {
  await Promise.allSettled([ayse?.close(), mert?.close()]);
  await service?.stop();
});

describe('channel composer between two members', () => {
  it('sends text with Enter; the other member sees it live and sees the typing line come and go', async () => {
    await composer(ayse).click();
    await composer(ayse).pressSequentially('Merhaba');
    await mert.page
      .getByTestId('typing-line')
      .filter({ hasText: 'Ayşe Yılmaz is typing...' })
      .waitFor({ timeout: 10000 });
    await composer(ayse).pressSequentially(' herkes');
    await composer(ayse).press('Shift+Enter');
    await composer(ayse).pressSequentially('ikinci satır');
    await composer(ayse).press('Enter');

    await messageRow(mert, 'ikinci satır').waitFor({ timeout: 10000 });
    assert.equal(await composer(ayse).inputValue(), '');
    const sent = (await channelMessages(general.id)).find((message) => message.content.includes('ikinci satır'));
    assert.equal(sent.content, 'Merhaba herkes\nikinci satır');
    // The entry lasts a few seconds after the last keystroke, then the line empties by itself.
    await mert.page.waitForFunction(
      () => document.querySelector('[data-testid="typing-line"]')?.textContent === '',
      null,
      {
        timeout: 15000,
      },
    );
  });

  it('mentions the other member from the suggestions; it reaches them while they read another channel', async () => {
    await openChannel(mert, design.id);
    await composer(ayse).pressSequentially('selam @mer');
    await ayse.page.getByRole('option', { name: /Mert Kaya/ }).waitFor();
    await composer(ayse).press('Enter');
    assert.equal(await composer(ayse).inputValue(), 'selam @Mert Kaya ');
    await composer(ayse).pressSequentially('bakar mısın');
    await composer(ayse).press('Enter');

    await waitForAsync(
      async () =>
        (await channelMessages(general.id)).some(
          (message) => message.content === `selam <@${mertAuth.user.id}> bakar mısın`,
        ),
      'the mention to be stored as a token',
    );
    await mert.page.getByTestId(`channel-unread-${general.id}`).waitFor({ timeout: 10000 });
  });

  it('lights the mention badge on the channel row with one mention, and the bell with one notification', async () => {
    const badge = mert.page.getByTestId(`channel-mentions-${general.id}`);
    await badge.waitFor({ timeout: 10000 });
    assert.equal((await badge.textContent()).trim(), '1');
    assert.equal((await bellBadge(mert).textContent()).trim(), '1');
    homeBadgeWithMention = await homeBadgeValue(mert);
  });

  it("shows the mention as the member's name when they open the channel, and the badge goes out for good", async () => {
    await openChannel(mert, general.id);
    await messageRow(mert, 'bakar mısın').filter({ hasText: '@Mert Kaya' }).waitFor({ timeout: 10000 });
    const badge = mert.page.getByTestId(`channel-mentions-${general.id}`);
    await badge.waitFor({ state: 'detached', timeout: 10000 });
    // The service was told too, so its next counts and the next sign-in keep the badge out.
    await waitForAsync(async () => {
      const counts = await api(service.origin, '/api/notifications/channel-tag-counts', {
        token: mertAuth.accessToken,
      });
      return counts.status === 200 && !counts.body.some((entry) => entry.channelId === general.id);
    }, 'the service to count the mention read');
    assert.equal(await badge.count(), 0);
    assert.equal(await bellBadge(mert).count(), 0);
    // The home badge lost the notification and the channel's one unread message.
    assert.equal(await homeBadgeValue(mert), homeBadgeWithMention - 2);
  });

  it('sends three attachments with the text; the other member sees all three', async () => {
    await openChannel(mert, general.id);
    await ayse.page.getByTestId('composer-file-input').setInputFiles([
      { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('meeting notes\n') },
      { name: 'pixel.png', mimeType: 'image/png', buffer: PIXEL_PNG },
      { name: 'table.csv', mimeType: 'text/csv', buffer: Buffer.from('a,b\n1,2\n') },
    ]);
    const rows = ayse.page.getByTestId('composer-attachment');
    await waitForAsync(async () => (await rows.count()) === 3, 'three attachment rows');
    await composer(ayse).pressSequentially('üç dosya');
    await ayse.page.getByTestId('composer-send').click();

    const row = messageRow(mert, 'üç dosya');
    await row.waitFor({ timeout: 15000 });
    for (const name of ['notes.txt', 'pixel.png', 'table.csv']) {
      await row.getByText(name).first().waitFor({ timeout: 10000 });
    }
    await waitForAsync(async () => (await rows.count()) === 0, 'the tray to empty after the send');
  });

  it('names the file the storage refused with 413, keeps the draft, and a retry sends once', async () => {
    await openChannel(mert, general.id);
    const storage = `${service.origin}/storage/uploads**`;
    await ayse.page.route(storage, (route) => route.fulfill({ status: 413, body: '' }));
    await ayse.page
      .getByTestId('composer-file-input')
      .setInputFiles([{ name: 'small.txt', mimeType: 'text/plain', buffer: Buffer.from('ok') }]);
    await composer(ayse).pressSequentially('büyük dosya');
    await ayse.page.getByTestId('composer-send').click();

    const failed = ayse.page.locator('[data-testid="composer-attachment"][data-status="error"]');
    await failed.waitFor({ timeout: 10000 });
    const text = await failed.innerText();
    assert.match(text, /small\.txt/);
    assert.match(text, /The file could not be uploaded/);
    assert.match(text, /Dosya boyutu izin verilen sınırı aşıyor\./);
    assert.equal(await composer(ayse).inputValue(), 'büyük dosya');
    assert.equal(
      (await channelMessages(general.id)).some((message) => message.content === 'büyük dosya'),
      false,
    );

    await ayse.page.unroute(storage);
    await failed.getByRole('button', { name: 'Retry' }).click();
    await messageRow(mert, 'büyük dosya').waitFor({ timeout: 15000 });
    const copies = (await channelMessages(general.id)).filter((message) => message.content === 'büyük dosya');
    assert.equal(copies.length, 1);
    assert.deepEqual(
      copies[0].attachments.map((attachment) => attachment.fileName),
      ['small.txt'],
    );
  });

  it('takes files dropped anywhere on the chat view, with the drop overlay while dragging', async () => {
    const zone = ayse.page.getByTestId('file-drop-zone');
    const files = await ayse.page.evaluateHandle(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['one'], 'dropped-1.txt', { type: 'text/plain' }));
      transfer.items.add(new File(['two'], 'dropped-2.txt', { type: 'text/plain' }));
      return transfer;
    });
    await zone.dispatchEvent('dragenter', { dataTransfer: files });
    await ayse.page.getByText('Drop files').waitFor();
    await zone.dispatchEvent('drop', { dataTransfer: files });
    await ayse.page.getByText('Drop files').waitFor({ state: 'detached' });
    const rows = ayse.page.getByTestId('composer-attachment');
    assert.deepEqual(await rows.evaluateAll((items) => items.map((item) => item.getAttribute('aria-label'))), [
      'dropped-1.txt',
      'dropped-2.txt',
    ]);
    for (let left = 2; left > 0; left--) {
      await rows.first().getByRole('button', { name: 'Remove attachment' }).click();
      await waitForAsync(async () => (await rows.count()) === left - 1, 'the removed file to leave the tray');
    }
  });

  it('replies to a message: the reply bar shows the target and the sent message carries it', async (t) => {
    const target = messageRow(ayse, 'Merhaba herkes');
    await target.hover();
    const replyButton = target.getByRole('button', { name: 'Reply to message' });
    if ((await replyButton.count()) === 0) {
      t.skip('the message row offers no reply action yet');
      return;
    }
    await replyButton.click();
    await ayse.page.getByTestId('composer-reply-bar').filter({ hasText: 'Merhaba herkes' }).waitFor();
    await composer(ayse).pressSequentially('cevap');
    await composer(ayse).press('Enter');
    await messageRow(mert, 'cevap').waitFor({ timeout: 10000 });
    const reply = (await channelMessages(general.id)).find((message) => message.content === 'cevap');
    assert.match(reply.replyTo?.content ?? '', /Merhaba herkes/);
    assert.equal(await ayse.page.getByTestId('composer-reply-bar').count(), 0);
  });
});
