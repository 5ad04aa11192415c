// Members and moderation in two browsers against the local service: the owner gives a member a
// separately shown role in the popout and both member lists regroup; a timeout locks the member's
// composer until it is cleared from the Logs tab; a kick drops the server from the member's rail
// at once and tells them which server it was; a banned member's invite is refused; the Logs tab lists every action.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login as loginAt, openSignedIn as openAt, waitForAsync } from '../lib/session.mjs';

let service;

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
});
after(async () => {
  await service?.stop();
  const { rm } = await import('node:fs/promises');
  if (service?.dataDir) await rm(service.dataDir, { recursive: true, force: true });
});

const call = (path, token, options = {}) => api(service.origin, path, { token, ...options });

async function newInvite(serverId, token) {
  const invite = await call(`/api/servers/${serverId}/invites`, token, { method: 'POST', body: { isUnlimited: true } });
  assert.equal(invite.status, 201, JSON.stringify(invite.body));
  return invite.body.code;
}

describe('members and moderation', () => {
  let owner;
  let member;
  let serverId;
  let inviteCode;
  let ownerClient;
  let memberClient;

  before(async () => {
    owner = await loginAt(service.origin, 'ayse');
    const created = await call('/api/servers', owner.accessToken, { method: 'POST', body: { name: 'Moderated Club' } });
    assert.ok(created.status === 200 || created.status === 201, JSON.stringify(created.body));
    serverId = created.body.id;
    inviteCode = await newInvite(serverId, owner.accessToken);
    const username = `deniz${process.pid}`;
    const registered = await registerUser(service.origin, { username, displayName: 'Deniz Troll' });
    member = await loginAt(service.origin, username, registered.password);
    assert.equal((await call(`/api/invites/${inviteCode}/join`, member.accessToken, { method: 'POST' })).status, 200);
    ownerClient = await openAt(service.origin, owner);
    memberClient = await openAt(service.origin, member);
    await ownerClient.page.getByTestId(`rail-server-${serverId}`).click();
    await memberClient.page.getByTestId(`rail-server-${serverId}`).click();
  });
  after(async () => {
    await ownerClient?.close();
    await memberClient?.close();
  });

  const memberCard = (client) => client.page.getByTestId(`member-${member.user.id}`);

  async function openMemberMenu(entry) {
    await memberCard(ownerClient).click({ button: 'right' });
    await ownerClient.page.getByRole('menu').getByRole('menuitem', { name: entry }).click();
  }

  async function openSettingsTab(tab) {
    await ownerClient.page.getByTestId(`rail-server-${serverId}`).click({ button: 'right' });
    await ownerClient.page.getByRole('menuitem', { name: 'Server settings' }).click();
    const dialog = ownerClient.page.getByRole('dialog').filter({ has: ownerClient.page.getByRole('tablist') });
    await dialog.getByRole('tab', { name: tab }).click();
    return dialog;
  }

  it('the owner assigns a role in the popout and both member lists regroup live', async () => {
    const role = await call(`/api/servers/${serverId}/roles`, owner.accessToken, { method: 'POST', body: {} });
    assert.ok(role.status < 300, JSON.stringify(role.body));
    const roleId = role.body.id;
    const updated = await call(`/api/servers/${serverId}/roles/${roleId}`, owner.accessToken, {
      method: 'PATCH',
      body: { name: 'Helpers', colorHex: '#22aa66', permissions: [], displaySeparately: true, mentionable: false },
    });
    assert.equal(updated.status, 200, JSON.stringify(updated.body));

    await memberCard(ownerClient).click();
    const popout = ownerClient.page.getByRole('dialog', { name: 'Deniz Troll' });
    await popout.getByRole('checkbox', { name: 'Helpers' }).check();
    for (const client of [ownerClient, memberClient]) {
      const group = client.page.getByTestId(`member-group-role:${roleId}`);
      await group.waitFor();
      assert.match(await group.textContent(), /Helpers/);
    }
    await ownerClient.page.keyboard.press('Escape');
    const saved = await call(`/api/servers/${serverId}/members`, owner.accessToken);
    assert.deepEqual(saved.body.find((m) => m.userId === member.user.id).roleIds, [roleId]);
  });

  it("a timed-out member's composer locks and unlocks when the timeout is cleared", async () => {
    const composer = memberClient.page.getByTestId('composer-input');
    await composer.waitFor();
    assert.equal(await composer.isDisabled(), false);

    await openMemberMenu('Apply timeout');
    const dialog = ownerClient.page.getByRole('dialog', { name: 'Apply timeout' });
    await dialog.getByRole('radio', { name: '30 min' }).click();
    await dialog.getByRole('textbox', { name: 'Reason' }).fill('cool down');
    await dialog.getByRole('button', { name: 'Apply timeout' }).click();
    await ownerClient.page.getByText('Timeout was applied to Deniz Troll').waitFor();
    await memberClient.page.waitForFunction(
      () => document.querySelector('[data-testid="composer-input"]')?.disabled === true,
    );

    const logs = await openSettingsTab('Logs');
    const active = logs.getByRole('region', { name: 'Active timeout actions' });
    await active.getByText('Deniz Troll').waitFor();
    await active.getByRole('button', { name: 'Clear timeout' }).click();
    await ownerClient.page.getByText('Cleared timeout for Deniz Troll').waitFor();
    await memberClient.page.waitForFunction(
      () => document.querySelector('[data-testid="composer-input"]')?.disabled === false,
    );
    await ownerClient.page.keyboard.press('Escape');
    await logs.waitFor({ state: 'detached' });
  });

  it("a kicked member's client drops the server live", async () => {
    await openMemberMenu('Remove from server');
    const confirm = ownerClient.page.getByRole('dialog');
    await confirm.getByRole('button', { name: 'Remove from server' }).click();
    await ownerClient.page.getByText('Deniz Troll was removed from the server').waitFor();
    await memberClient.page.getByTestId(`rail-server-${serverId}`).waitFor({ state: 'detached' });
    await memberClient.page.getByText('You were removed from Moderated Club').waitFor();
    await memberCard(ownerClient).waitFor({ state: 'detached' });
  });

  it('a banned member cannot rejoin with an invite', async () => {
    assert.equal((await call(`/api/invites/${inviteCode}/join`, member.accessToken, { method: 'POST' })).status, 200);
    await memberCard(ownerClient).waitFor();

    await openMemberMenu('Ban on server');
    const dialog = ownerClient.page.getByRole('dialog', { name: 'Ban on server' });
    await dialog.getByRole('textbox', { name: 'Ban reason' }).fill('spam');
    await dialog.getByRole('button', { name: 'Ban on server' }).click();
    await ownerClient.page.getByText('Deniz Troll was banned from the server').waitFor();

    const rejoin = await call(`/api/invites/${inviteCode}/join`, member.accessToken, { method: 'POST' });
    assert.equal(rejoin.status, 403);
    assert.equal(rejoin.body.code, 'invites.server_banned');
    const fresh = await newInvite(serverId, owner.accessToken);
    assert.equal(
      (await call(`/api/invites/${fresh}/join`, member.accessToken, { method: 'POST' })).body.code,
      'invites.server_banned',
    );

    const bans = await openSettingsTab('Bans');
    const entry = bans.getByTestId('ban-entry').filter({ hasText: 'Deniz Troll' });
    await entry.getByText('Reason: spam').waitFor();
    await entry.getByRole('button', { name: 'Lift ban' }).click();
    await ownerClient.page.getByText('Lifted ban for Deniz Troll').waitFor();
    await entry.getByText('Status: Lifted').waitFor();
    await ownerClient.page.keyboard.press('Escape');
  });

  it('the log lists the actions, newest first', async () => {
    const logs = await openSettingsTab('Logs');
    const entries = logs.getByTestId('moderation-log-entry');
    // The tab shows the list from its last visit while the fresh one loads: wait for the fresh one.
    const expected = ['Ban lifted', 'Ban', 'Kicked', 'Timeout cleared', 'Timeout'];
    let actions = [];
    await waitForAsync(async () => {
      const settled =
        (await logs
          .getByRole('list', { name: 'Logs', exact: true })
          .getAttribute('aria-busy')
          .catch(() => null)) === 'false';
      actions = (await entries.locator('strong').allTextContents()).map((text) => text.trim());
      return settled && actions.length === expected.length;
    }, 'the fresh log').catch((error) => assert.fail(`${error.message}; last seen: ${actions.join(', ')}`));
    assert.deepEqual(actions, expected);
    assert.match(await entries.last().textContent(), /Ayşe Yılmaz -> Deniz Troll.*cool down/);
  });
});
