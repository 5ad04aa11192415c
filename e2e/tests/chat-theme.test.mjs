// Every control follows the dark theme, at a full and at a small window: drop-downs and text
// boxes are dark, on/off settings are switches, avatars stay round and unread counts stay pills in
// the conversation list, and nothing shows through below the role editor's save bar.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn } from '../lib/session.mjs';

const SIZES = [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
];

let service;
let ayse;
let mert;
let server;

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayse = await login(service.origin, 'ayse');
  mert = await login(service.origin, 'mert');
  server = (await api(service.origin, '/api/servers', { token: ayse.accessToken })).body[0];
  // An unread direct conversation for the list, below a newer one (the list opens the newest).
  const cem = await registerUser(service.origin, { username: `cem${process.pid}`, displayName: 'Cem Demir with a long name' });
  const direct = (await api(service.origin, `/api/conversations/direct/${ayse.user.id}`, { method: 'POST', token: cem.accessToken })).body;
  for (const content of ['one', 'two']) {
    await api(service.origin, `/api/conversations/${direct.id}/messages`, { method: 'POST', token: cem.accessToken, body: { content } });
  }
  const newer = (await api(service.origin, `/api/conversations/direct/${ayse.user.id}`, { method: 'POST', token: mert.accessToken })).body;
  await api(service.origin, `/api/conversations/${newer.id}/messages`, { method: 'POST', token: mert.accessToken, body: { content: 'newest' } });
});
after(async () => {
  await service?.stop();
});

/** The relative luminance of a computed `rgb(...)` colour. */
function luminance(colour) {
  const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((part) => {
    const value = Number(part) / 255;
    return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const styleOf = (locator, ...properties) =>
  locator.evaluate((element, names) => {
    const style = getComputedStyle(element);
    return Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name)]));
  }, properties);

async function openServerSettings(page, tab) {
  await page.getByTestId(`rail-server-${server.id}`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Server settings' }).click();
  const dialog = page.getByRole('dialog').filter({ has: page.getByRole('tablist') });
  await dialog.getByRole('tab', { name: tab }).click();
  return dialog;
}

for (const size of SIZES) {
  describe(`the dark theme at ${size.width}x${size.height}`, () => {
    let client;
    before(async () => {
      client = await openSignedIn(service.origin, ayse, { viewport: size });
    });
    after(async () => {
      await client?.close();
    });

    it('draws drop-downs and text boxes dark', async () => {
      const { page } = client;
      await page.getByRole('button', { name: 'Settings' }).click();
      const settings = page.getByRole('dialog', { name: 'Control center' });
      await settings.getByRole('button', { name: 'Voice & video' }).click();
      const language = settings.getByRole('combobox', { name: 'App language' });
      const select = await styleOf(language, 'background-color', 'appearance');
      assert.ok(luminance(select['background-color']) < 0.05, `the drop-down is dark: ${select['background-color']}`);
      assert.equal(select.appearance, 'none');
      await page.keyboard.press('Escape');

      await page.getByTestId(`member-${mert.user.id}`).click();
      const note = page.getByRole('dialog', { name: mert.user.displayName }).getByRole('textbox', { name: /note/i });
      const box = await styleOf(note, 'background-color');
      assert.ok(luminance(box['background-color']) < 0.05, `the note box is dark: ${box['background-color']}`);
      await page.keyboard.press('Escape');
    });

    it('draws on/off settings as switches', async () => {
      const { page } = client;
      await page.getByRole('button', { name: 'Settings' }).click();
      const settings = page.getByRole('dialog', { name: 'Control center' });
      await settings.getByRole('button', { name: 'Profile' }).click();
      const privacy = settings.getByRole('switch', { name: 'Allow direct messages from non-friends' });
      const drawn = await styleOf(privacy, 'appearance', 'width', 'height');
      assert.deepEqual(drawn, { appearance: 'none', width: '36px', height: '20px' });
      await page.keyboard.press('Escape');

      const invites = await openServerSettings(page, 'Invites');
      const permanent = invites.getByRole('switch', { name: /Permanent invite/ });
      assert.equal((await styleOf(permanent, 'appearance')).appearance, 'none');
      await page.keyboard.press('Escape');
    });

    it('shows nothing below the role editor save bar', async () => {
      const { page } = client;
      const dialog = await openServerSettings(page, 'Roles');
      await dialog.locator('[data-testid^="role-row-"]').first().click();
      const bar = dialog.locator('.role-editor__actions');
      await bar.waitFor();
      const gap = await bar.evaluate((element) => {
        const scroller = element.closest('.dialog');
        return scroller.getBoundingClientRect().bottom - element.getBoundingClientRect().bottom;
      });
      assert.ok(gap <= 2, `the bar reaches the dialog's bottom edge, ${gap}px left below it`);
      await page.keyboard.press('Escape');
    });

    it('keeps avatars round and unread counts as pills in the conversation list', async () => {
      const { page } = client;
      await page.getByTestId('rail-home').click();
      const row = page.getByRole('list', { name: 'Conversations' }).getByRole('button').filter({ hasText: 'Cem Demir' });
      await row.locator('.conversation-row__unread').waitFor();
      const avatar = await row.locator('.conversation-row__badge').boundingBox();
      assert.ok(Math.abs(avatar.width - avatar.height) <= 1, `a round avatar, ${avatar.width}x${avatar.height}`);
      const unread = await row.locator('.conversation-row__unread').boundingBox();
      assert.ok(unread.height <= 24 && unread.width >= unread.height - 1, `a pill, ${unread.width}x${unread.height}`);
    });
  });
}
