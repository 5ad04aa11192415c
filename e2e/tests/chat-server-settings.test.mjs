// Managing a server from the client in a browser against the local service: a server made through
// "Add server" gets an icon and a new name in its settings; roles are created, renamed and reordered by dragging;
// a custom emoji is uploaded; another member leaves the server from the rail and the owner
// finally deletes it after typing its name.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login as loginAt, openSignedIn as openAt, waitForAsync } from '../lib/session.mjs';

// A 1×1 PNG, enough for the service to accept an image.
const TINY_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

let service;

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
});
after(async () => {
  await service?.stop();
  const { rm } = await import('node:fs/promises');
  if (service?.dataDir) await rm(service.dataDir, { recursive: true, force: true });
});

const login = (identifier) => loginAt(service.origin, identifier);
const openSignedIn = (auth) => openAt(service.origin, auth);
const call = (path, token, options = {}) => api(service.origin, path, { token, ...options });

async function serverNamed(token, name) {
  const servers = await call('/api/servers', token);
  return servers.body.find((server) => server.name === name);
}

async function rolesByRank(token, serverId) {
  const roles = await call(`/api/servers/${serverId}/roles`, token);
  return roles.body
    .filter((role) => !role.isSystemDefault)
    .sort((a, b) => b.position - a.position)
    .map((role) => role.name);
}

async function openRailMenuItem(page, serverId, item) {
  await page.getByTestId(`rail-server-${serverId}`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: item }).click();
}

const settingsDialog = (page) => page.getByRole('dialog').filter({ has: page.getByRole('tablist') });

describe('server settings', () => {
  let owner;
  let serverId;

  before(async () => {
    owner = await login('ayse');
  });

  it('creates a server through "Add server" and renames it in General', async () => {
    const client = await openSignedIn(owner);
    try {
      const { page } = client;
      await page.getByTestId('rail-add').click();
      const addDialog = page.getByRole('dialog');
      const create = addDialog.getByRole('button', { name: 'Create server' });
      await addDialog.getByRole('textbox', { name: 'Server name' }).fill('   ');
      assert.equal(await create.isDisabled(), true, 'a blank name cannot be sent');
      await addDialog.getByRole('textbox', { name: 'Server name' }).fill('Signal Garden');
      await create.click();
      await addDialog.waitFor({ state: 'detached' });
      const created = await waitForAsync(() => serverNamed(owner.accessToken, 'Signal Garden'), 'the new server');
      serverId = created.id;
      await page.getByTestId(`rail-server-${serverId}`).waitFor();

      await openRailMenuItem(page, serverId, 'Server settings');
      const dialog = settingsDialog(page);
      const tabs = (await dialog.getByRole('tab').allTextContents()).map((text) => text.trim());
      assert.deepEqual(tabs, ['General', 'Permissions', 'Roles', 'Emojis', 'Logs', 'Bans', 'Invites']);
      assert.equal(await dialog.getByRole('tab', { name: 'General' }).getAttribute('aria-selected'), 'true');

      const removeIcon = dialog.getByRole('button', { name: 'Remove icon' });
      assert.equal(await removeIcon.isDisabled(), true, 'nothing to remove yet');
      await page
        .getByTestId('server-icon-input')
        .setInputFiles({ name: 'icon.png', mimeType: 'image/png', buffer: TINY_PNG });
      await page.getByText('Server avatar updated').waitFor();
      assert.ok((await call(`/api/servers/${serverId}`, owner.accessToken)).body.iconUrl, 'the service keeps the icon');
      await dialog.getByRole('button', { name: 'Change icon' }).waitFor();
      await removeIcon.click();
      await page.getByText('Server avatar removed').waitFor();
      assert.equal((await call(`/api/servers/${serverId}`, owner.accessToken)).body.iconUrl ?? null, null);

      await dialog.getByRole('textbox', { name: 'Server name' }).fill('Signal Garden Club');
      await dialog.getByRole('button', { name: 'Save' }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.getByText('Server settings updated').waitFor();
      assert.equal((await call(`/api/servers/${serverId}`, owner.accessToken)).body.name, 'Signal Garden Club');
      await page.getByRole('button', { name: 'Signal Garden Club' }).first().waitFor();
    } finally {
      await client.close();
    }
  });

  it('creates two roles, renames them and drags the lower one to the top', async () => {
    assert.ok(serverId, 'needs the server of the first case');
    const client = await openSignedIn(owner);
    try {
      const { page } = client;
      await openRailMenuItem(page, serverId, 'Server settings');
      const dialog = settingsDialog(page);
      await dialog.getByRole('tab', { name: 'Roles' }).click();

      for (const name of ['Crew', 'Helpers']) {
        await dialog.getByRole('button', { name: 'Create role' }).click();
        const editor = dialog.getByRole('form', { name: 'new role' });
        await editor.waitFor();
        await editor.getByRole('textbox', { name: 'Role name' }).fill(name);
        await editor.getByRole('button', { name: '#3498DB' }).click();
        await editor.getByRole('switch', { name: /^Manage messages/ }).check();
        await editor.getByRole('button', { name: 'Save' }).click();
        await dialog.getByRole('form', { name }).waitFor();
        await page.getByText('Role updated').first().waitFor();
      }
      // Every new role starts at the bottom, so the second sits below the first.
      assert.deepEqual(await rolesByRank(owner.accessToken, serverId), ['Crew', 'Helpers']);
      const saved = (await call(`/api/servers/${serverId}/roles`, owner.accessToken)).body.find(
        (role) => role.name === 'Crew',
      );
      assert.equal(saved.colorHex, '#3498DB');
      assert.ok(saved.permissions.includes('ManageMessages'));

      const rows = dialog.locator('[data-testid^="role-row-"]');
      const names = async () => (await rows.allTextContents()).map((text) => text.trim());
      await waitForAsync(
        async () => (await names()).slice(0, 2).join() === 'Crew,Helpers',
        'the role list in rank order',
      );
      const helpers = dialog.getByRole('button', { name: 'Helpers' });
      const crew = dialog.getByRole('button', { name: 'Crew' });
      await crew.scrollIntoViewIfNeeded();
      const from = await helpers.boundingBox();
      const to = await crew.boundingBox();
      await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
      await page.mouse.down();
      await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 - 10, { steps: 3 });
      await page.mouse.move(to.x + to.width / 2, to.y + 2, { steps: 5 });
      await page.mouse.up();
      await page.getByText('Role order updated').waitFor();
      assert.deepEqual((await names()).slice(0, 2), ['Helpers', 'Crew']);
      assert.deepEqual(await rolesByRank(owner.accessToken, serverId), ['Helpers', 'Crew']);
    } finally {
      await client.close();
    }
  });

  it('uploads a custom emoji and lists it', async () => {
    assert.ok(serverId, 'needs the server of the first case');
    const client = await openSignedIn(owner);
    try {
      const { page } = client;
      await openRailMenuItem(page, serverId, 'Server settings');
      const dialog = settingsDialog(page);
      await dialog.getByRole('tab', { name: 'Emojis' }).click();
      const form = dialog.getByRole('form', { name: 'New emoji' });
      await form.getByRole('button', { name: 'Create emoji' }).click();
      await form.getByText('An emoji name is required.').waitFor();
      await form.getByRole('textbox', { name: 'Emoji name' }).fill('sprout');
      await form.getByRole('button', { name: 'Create emoji' }).click();
      await form.getByText('Choose a file first.').waitFor();
      await page
        .getByTestId('emoji-file-input')
        .setInputFiles({ name: 'sprout.png', mimeType: 'image/png', buffer: TINY_PNG });
      await form.getByText('sprout.png').waitFor();
      await form.getByRole('button', { name: 'Create emoji' }).click();
      await page.getByText('Emoji created').waitFor();
      await dialog.getByText(':sprout:').waitFor();
      const emojis = await call(`/api/servers/${serverId}/emojis`, owner.accessToken);
      const sprout = emojis.body.find((emoji) => emoji.name === 'sprout');
      assert.ok(sprout, JSON.stringify(emojis.body));
      assert.equal(sprout.isAnimated, false);
    } finally {
      await client.close();
    }
  });

  it('another member leaves the server from the rail', async () => {
    assert.ok(serverId, 'needs the server of the first case');
    const invite = await call(`/api/servers/${serverId}/invites`, owner.accessToken, {
      method: 'POST',
      body: { expiresInHours: 24, isUnlimited: false },
    });
    assert.equal(invite.status, 201, JSON.stringify(invite.body));
    const mert = await login('mert');
    assert.equal(
      (await call(`/api/invites/${invite.body.code}/join`, mert.accessToken, { method: 'POST' })).status,
      200,
    );

    const client = await openSignedIn(mert);
    try {
      const { page } = client;
      await openRailMenuItem(page, serverId, 'Leave server');
      const confirm = page.getByRole('dialog');
      await confirm.getByRole('heading', { name: 'Leave Signal Garden Club?' }).waitFor();
      await confirm.getByRole('button', { name: 'Leave server' }).click();
      await page.getByText('You left the server').waitFor();
      await page.getByTestId(`rail-server-${serverId}`).waitFor({ state: 'detached' });
      assert.equal(await serverNamed(mert.accessToken, 'Signal Garden Club'), undefined);
    } finally {
      await client.close();
    }
  });

  it('the owner deletes the server only after typing its name', async () => {
    assert.ok(serverId, 'needs the server of the first case');
    const client = await openSignedIn(owner);
    try {
      const { page } = client;
      await openRailMenuItem(page, serverId, 'Delete server');
      const confirm = page.getByRole('dialog');
      const remove = confirm.getByRole('button', { name: 'Delete server' });
      const typed = confirm.getByRole('textbox', { name: 'Server name' });
      await typed.fill('signal garden club');
      assert.equal(await remove.isDisabled(), true, 'a name that differs in case does not confirm');
      await typed.fill('Signal Garden Club');
      await typed.press('Enter');
      await page.getByText('Server deleted').waitFor();
      await page.getByTestId(`rail-server-${serverId}`).waitFor({ state: 'detached' });
      assert.equal((await call(`/api/servers/${serverId}`, owner.accessToken)).status, 404);
    } finally {
      await client.close();
    }
  });
});
