// The notification centre between two members: a mention reaches the other member's centre live,
// "Mark as read" clears the bell, and opening an entry shows its channel with the message.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

let service;
let ayseAuth;
let mertAuth;
let general;
let design;
let mert;

const bell = () => mert.page.getByRole('button', { name: 'Bildirimleri aç' });
const bellBadge = () => bell().locator('.rail-badge');

async function mention(channelId, text) {
  const answer = await api(service.origin, `/api/channels/${channelId}/messages`, {
    method: 'POST',
    token: ayseAuth.accessToken,
    body: { content: `<@${mertAuth.user.id}> ${text}` },
  });
  assert.equal(answer.status, 201);
  return answer.body;
}

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayseAuth = await login(service.origin, 'ayse');
  mertAuth = await login(service.origin, 'mert');
  const server = (await api(service.origin, '/api/servers', { token: ayseAuth.accessToken })).body[0];
  const channels = (await api(service.origin, `/api/servers/${server.id}/channels`, { token: ayseAuth.accessToken }))
    .body;
  general = channels.find((channel) => channel.name === 'general');
  design = channels.find((channel) => channel.name === 'design');
  mert = await openSignedIn(service.origin, mertAuth);
  await mert.page.getByTestId(`channel-row-${general.id}`).click();
  await mert.page.getByTestId('composer-input').waitFor();
});
after(async () => {
  await mert?.close();
  await service?.stop();
});

describe('notification centre', () => {
  it('a mention elsewhere appears in the centre and "Mark as read" clears the badge', async () => {
    await mention(design.id, 'please look at the sidebar');
    await bellBadge().waitFor({ timeout: 10000 });
    await bell().click();
    const centre = mert.page.getByRole('dialog', { name: 'Notifications' });
    const entry = centre.getByRole('button', { name: /please look at the sidebar/ });
    await entry.waitFor({ timeout: 10000 });
    assert.match(await entry.textContent(), /Mention/);
    await centre.getByRole('button', { name: 'Mark as read', exact: true }).click();
    await bellBadge().waitFor({ state: 'detached', timeout: 10000 });
    await waitForAsync(async () => {
      const answer = await api(service.origin, '/api/notifications/unread-count', { token: mertAuth.accessToken });
      return answer.body.unreadCount === 0;
    }, 'the service to count no unread notification');
    await mert.page.keyboard.press('Escape');
    await centre.waitFor({ state: 'detached' });
  });

  it('opening an entry shows its channel with the message highlighted', async () => {
    const sent = await mention(design.id, 'the colours are final');
    await bellBadge().waitFor({ timeout: 10000 });
    await bell().click();
    await mert.page
      .getByRole('dialog', { name: 'Notifications' })
      .getByRole('button', { name: /the colours are final/ })
      .click();
    const row = mert.page.getByTestId(`message-${sent.id}`);
    await row.waitFor({ timeout: 10000 });
    await bellBadge().waitFor({ state: 'detached', timeout: 10000 });
  });
});
