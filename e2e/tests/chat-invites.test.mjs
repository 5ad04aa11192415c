// Invites in the browser against the local service: the owner creates an invite in the channel
// panel's invite dialog, a newcomer joins with its web link, the owner sees the use in the
// Invites tab of server settings and deletes the invite there, after which the code joins nobody.
// The web link itself, opened in a browser, shows the app and joins (at once, or after sign-in).
// An invite link posted in a channel shows as a card that joins its server. A message author's
// menu sends a direct invite to another server, which arrives in the direct conversation.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { launchBrowser } from '../lib/browser.mjs';
import { clientDist, login as loginAt, openSignedIn as openAt } from '../lib/session.mjs';

// Shared links use the web origin the client was built with, not the port a test service runs on.
const webOrigin = (process.env.MURMIKA_WEB_ORIGIN || 'http://127.0.0.1:8787').replace(/\/+$/, '');

let service;
let ownerAuth;
let server;

const login = (identifier, password) => loginAt(service.origin, identifier, password);
const openSignedIn = (auth, options) => openAt(service.origin, auth, options);

async function newcomer() {
  const account = await registerUser(service.origin);
  return openSignedIn(await login(account.user.username, account.password));
}

/** Pastes `text` into the Join tab of "Add server" and submits it. */
async function joinWith(page, text) {
  await page.getByTestId('rail-add').click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('tab', { name: 'Join' }).click();
  await dialog.getByRole('textbox', { name: 'Invite code' }).fill(text);
  await dialog.getByRole('button', { name: 'Join server' }).click();
  return dialog;
}

async function openServerMenuItem(page, item) {
  await page.getByRole('button', { name: `${server.name} menu` }).click();
  await page.getByRole('menuitem', { name: item }).click();
}

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ownerAuth = await login('ayse');
  const servers = await api(service.origin, '/api/servers', { token: ownerAuth.accessToken });
  server = servers.body.find((entry) => entry.ownerId === ownerAuth.user.id) ?? servers.body[0];
});
after(async () => {
  await service?.stop();
});

describe('invites', () => {
  it('an invite made in the dialog lets a newcomer in; deleted in settings, it stops working', async () => {
    const owner = await openSignedIn(ownerAuth);
    let guest;
    let late;
    try {
      await owner.page.getByTestId(`rail-server-${server.id}`).click();
      await openServerMenuItem(owner.page, 'Create invite');
      const inviteDialog = owner.page.getByRole('dialog');
      const code = owner.page.getByTestId('invite-code');
      await owner.page.waitForFunction(
        () => !/Preparing/.test(document.querySelector('[data-testid="invite-code"]')?.textContent ?? 'Preparing'),
      );
      const inviteCode = (await code.textContent()).trim();
      const link = (await owner.page.getByTestId('invite-link').textContent()).trim();
      assert.ok(link.endsWith(`/en/invite/${inviteCode}`), link);
      await inviteDialog.getByText('24 hours', { exact: true }).waitFor();
      await inviteDialog.getByRole('button', { name: 'Close window' }).click();
      await inviteDialog.waitFor({ state: 'detached' });

      guest = await newcomer();
      const joinDialog = await joinWith(guest.page, link);
      await joinDialog.waitFor({ state: 'detached' });
      await guest.page.getByTestId(`rail-server-${server.id}`).waitFor();

      await openServerMenuItem(owner.page, 'Server settings');
      const settings = owner.page.getByRole('dialog').filter({ has: owner.page.getByRole('tablist') });
      await settings.getByRole('tab', { name: 'Invites' }).click();
      const entry = settings.getByTestId('invite-entry').filter({ hasText: inviteCode });
      await entry.getByText('Uses: 1 / unlimited').waitFor({ timeout: 10000 });
      await entry.getByText(/^Status: (23h|24h|1d)/).waitFor();
      await entry.getByRole('button', { name: 'Delete' }).click();
      await entry.waitFor({ state: 'detached', timeout: 10000 });
      await owner.page.getByText('Invite link deleted').waitFor();

      late = await newcomer();
      const refused = await joinWith(late.page, inviteCode);
      await refused.getByText('Invite not found.').waitFor({ timeout: 10000 });
      assert.equal(await late.page.getByTestId(`rail-server-${server.id}`).count(), 0);
    } finally {
      await Promise.allSettled([owner.close(), guest?.close(), late?.close()]);
    }
  });

  for (const signedIn of [false, true]) {
    it(`a web invite link opened ${signedIn ? 'signed in' : 'signed out'} shows the app and joins its server`, async () => {
      const created = await api(service.origin, '/api/servers', {
        method: 'POST',
        token: ownerAuth.accessToken,
        body: { name: `Porch ${signedIn}` },
      });
      assert.equal(created.status, 201, JSON.stringify(created.body));
      const invite = (
        await api(service.origin, `/api/servers/${created.body.id}/invites`, {
          method: 'POST',
          token: ownerAuth.accessToken,
          body: { expiresInHours: 24 },
        })
      ).body;
      const address = `/tr/invite/${invite.code}`;
      const account = await registerUser(service.origin);
      let visitor;
      try {
        if (signedIn) {
          visitor = await openSignedIn(await login(account.user.username, account.password), { path: address });
        } else {
          visitor = await launchBrowser({ locale: 'en-US' });
          await visitor.page.goto(`${service.origin}${address}`);
          await visitor.page.getByLabel('Username or email').fill(account.user.username);
          await visitor.page.getByLabel('Password').fill(account.password);
          await visitor.page.getByRole('button', { name: 'Sign in', exact: true }).click();
        }
        await visitor.page.getByText('Invite accepted').waitFor({ timeout: 15000 });
        await visitor.page.getByTestId(`rail-server-${created.body.id}`).waitFor();
        // The address no longer names the invite, so a reload does not try it again.
        assert.equal(visitor.page.url(), `${service.origin}/`);
      } finally {
        await visitor?.close();
      }
    });
  }

  it('an invite link in a channel message shows a card that joins its server', async () => {
    const created = await api(service.origin, '/api/servers', {
      method: 'POST',
      token: ownerAuth.accessToken,
      body: { name: 'Side Room' },
    });
    assert.equal(created.status, 201, JSON.stringify(created.body));
    const invite = await api(service.origin, `/api/servers/${created.body.id}/invites`, {
      method: 'POST',
      token: ownerAuth.accessToken,
      body: { expiresInHours: null, isUnlimited: true },
    });
    const channels = (await api(service.origin, `/api/servers/${server.id}/channels`, { token: ownerAuth.accessToken }))
      .body;
    const general = channels.find((channel) => channel.type === 'text');
    const mert = await openSignedIn(await login('mert'));
    try {
      await mert.page.getByTestId(`rail-server-${server.id}`).click();
      await mert.page.getByTestId(`channel-row-${general.id}`).click();
      const posted = await api(service.origin, `/api/channels/${general.id}/messages`, {
        method: 'POST',
        token: ownerAuth.accessToken,
        body: { content: `come over: ${webOrigin}/en/invite/${invite.body.code}` },
      });
      assert.equal(posted.status, 201, JSON.stringify(posted.body));
      const card = mert.page.getByTestId(`message-${posted.body.id}`).getByRole('group', { name: 'Side Room' });
      await card.getByText('Permanent invite').waitFor({ timeout: 10000 });
      await card.getByRole('button', { name: 'Join' }).click();
      await mert.page.getByText('Invite accepted').waitFor({ timeout: 10000 });
      await mert.page.getByTestId(`rail-server-${created.body.id}`).waitFor();
    } finally {
      await mert.close();
    }
  });

  it("a message author's menu sends an invite to another server into the direct conversation", async () => {
    const created = await api(service.origin, '/api/servers', {
      method: 'POST',
      token: ownerAuth.accessToken,
      body: { name: 'Back Garden' },
    });
    assert.equal(created.status, 201, JSON.stringify(created.body));
    const account = await registerUser(service.origin, { displayName: 'Nova' });
    const novaAuth = await login(account.user.username, account.password);
    const code = (
      await api(service.origin, `/api/servers/${server.id}/invites`, {
        method: 'POST',
        token: ownerAuth.accessToken,
        body: {},
      })
    ).body.code;
    assert.equal(
      (await api(service.origin, `/api/invites/${code}/join`, { method: 'POST', token: novaAuth.accessToken })).status,
      200,
    );
    const channels = (await api(service.origin, `/api/servers/${server.id}/channels`, { token: ownerAuth.accessToken }))
      .body;
    const general = channels.find((channel) => channel.type === 'text');
    const posted = await api(service.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token: novaAuth.accessToken,
      body: { content: 'hello from nova' },
    });
    assert.equal(posted.status, 201, JSON.stringify(posted.body));

    const owner = await openSignedIn(ownerAuth);
    try {
      const { page } = owner;
      // Opening the new server loads its member list, which the menu needs to offer it.
      await page.getByTestId(`rail-server-${created.body.id}`).click();
      await page.getByRole('button', { name: 'Back Garden menu' }).waitFor();
      await page.getByTestId(`rail-server-${server.id}`).click();
      await page.getByTestId(`channel-row-${general.id}`).click();
      const row = page.getByTestId(`message-${posted.body.id}`);
      await row.getByText('Nova', { exact: true }).click({ button: 'right' });
      const menu = page.getByRole('menu', { name: 'Nova' });
      await menu.getByRole('menuitem', { name: 'Invite to server' }).click();
      await menu.getByRole('menuitem', { name: /Back Garden/ }).click();
      await page.getByText('Invite to Back Garden was sent to Nova').waitFor({ timeout: 10000 });

      const conversations = (await api(service.origin, '/api/conversations', { token: novaAuth.accessToken })).body;
      const direct = conversations.find((entry) => entry.type === 'direct');
      assert.ok(direct, JSON.stringify(conversations));
      const messages = (
        await api(service.origin, `/api/conversations/${direct.id}/messages`, { token: novaAuth.accessToken })
      ).body.messages;
      assert.match(messages.at(-1).content, /^murmika-invite:\S+$/);
    } finally {
      await owner.close();
    }
  });
});
