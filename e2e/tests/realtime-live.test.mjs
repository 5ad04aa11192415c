// Two members in two browsers against the local demo service: a message written in one window
// appears live in the other, a message in a channel not on screen raises that channel's unread
// badge, typing shows under the other member's timeline and goes away when the typing stops, and
// the latency indicator turns from "no measurement" to a measured figure.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn } from '../lib/session.mjs';

let service;
let general;
let design;
let ayseWindow;
let mertWindow;

/** Opens the client as `auth` and shows the given text channel. */
async function openChannel(auth, channel) {
  const client = await openSignedIn(service.origin, auth);
  await showChannel(client.page, channel);
  return client;
}

async function showChannel(page, channel) {
  await page.getByTestId(`channel-row-${channel.id}`).click();
  await page.getByTestId('chat-header').getByText(channel.name, { exact: true }).first().waitFor();
  await page.getByTestId('message-scroller').waitFor();
}

async function send(page, text) {
  const input = page.getByTestId('composer-input');
  await input.fill(text);
  await input.press('Enter');
}

const timeline = (page) => page.getByTestId('message-scroller');
const typingLine = (page) => page.getByTestId('typing-line');

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  const ayse = await login(service.origin, 'ayse');
  const mert = await login(service.origin, 'mert');
  const servers = await api(service.origin, '/api/servers', { token: ayse.accessToken });
  assert.equal(servers.status, 200);
  const channels = await api(service.origin, `/api/servers/${servers.body[0].id}/channels`, {
    token: ayse.accessToken,
  });
  general = channels.body.find((channel) => channel.name === 'general');
  design = channels.body.find((channel) => channel.name === 'design');
  assert.ok(general && design, 'the demo server has #general and #design');
  ayseWindow = await openChannel(ayse, general);
  mertWindow = await openChannel(mert, general);
});
after(async () => {
  await ayseWindow?.close();
  await mertWindow?.close();
  await service?.stop();
});

describe('live chat between two members', () => {
  it('a message sent from the composer appears live in the other member’s window', async () => {
    const text = `Live hello ${Date.now()}`;
    await send(ayseWindow.page, text);
    await timeline(ayseWindow.page).getByText(text).waitFor({ timeout: 10000 });
    await timeline(mertWindow.page).getByText(text).waitFor({ timeout: 10000 });
    assert.equal(await ayseWindow.page.getByTestId('composer-input').inputValue(), '', 'the box is cleared');
  });

  it('a message in a channel not on screen raises its unread badge, cleared on opening it', async () => {
    const { page: mertPage } = mertWindow;
    assert.equal(await mertPage.getByTestId(`channel-unread-${design.id}`).count(), 0);
    await showChannel(ayseWindow.page, design);
    const text = `Sketch review ${Date.now()}`;
    await send(ayseWindow.page, text);
    await timeline(ayseWindow.page).getByText(text).waitFor({ timeout: 10000 });

    const badge = mertPage.getByTestId(`channel-unread-${design.id}`);
    await badge.waitFor({ timeout: 10000 });
    assert.match(await badge.getAttribute('aria-label'), /\b1\b/, 'one unread message');
    assert.equal(await timeline(mertPage).getByText(text).count(), 0, 'general does not show it');

    await showChannel(mertPage, design);
    await timeline(mertPage).getByText(text).waitFor();
    await badge.waitFor({ state: 'detached', timeout: 10000 });
    await showChannel(ayseWindow.page, general);
    await showChannel(mertPage, general);
  });

  it('shows who is typing to the other member and clears it once typing stops', async () => {
    const input = ayseWindow.page.getByTestId('composer-input');
    await input.click();
    await input.pressSequentially('thinking');
    await typingLine(mertWindow.page).getByText('Ayşe Yılmaz is typing...').waitFor({ timeout: 10000 });
    assert.equal((await typingLine(ayseWindow.page).textContent()).trim(), '', 'nobody sees themselves typing');
    // Typing announcements lapse after a few seconds without keystrokes.
    await mertWindow.page.waitForFunction(
      () => document.querySelector('[data-testid="typing-line"]')?.textContent.trim() === '',
      null,
      { timeout: 15000 },
    );
    await input.fill('');
  });

  it('the latency indicator turns from "no measurement" to a measured figure', async () => {
    const bars = mertWindow.page.getByTestId('latency-indicator').getByRole('img');
    await mertWindow.page.waitForFunction(
      () =>
        /^Ping • \d+ ms$/.test(
          document.querySelector('[data-testid="latency-indicator"] [role="img"]')?.getAttribute('aria-label') ?? '',
        ),
      null,
      { timeout: 20000 },
    );
    const lit = Number(await bars.getAttribute('data-lit-bars'));
    assert.ok(lit >= 1 && lit <= 4, `between one and four bars lit, not ${lit}`);
    assert.match(await bars.getAttribute('title'), /^Ping • \d+ ms$/);
  });
});
