// The channel panel in a plain browser against the local demo service: creating a category and a
// channel through the panel's dialogs, dragging a channel into another category (kept after a
// reload, and seen live by another member), the unread mark and mention badge of a channel another
// member writes in, and a permission rule that hides a channel from another member.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login as loginAt, openSignedIn as openAt, waitForAsync } from '../lib/session.mjs';

let service;
let serverId;
let ayse;
let mert;

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayse = await loginAt(service.origin, 'ayse');
  mert = await loginAt(service.origin, 'mert');
  const servers = await api(service.origin, '/api/servers', { token: ayse.accessToken });
  assert.equal(servers.status, 200);
  serverId = servers.body[0].id;
});
after(async () => {
  await service?.stop();
});

const openSignedIn = (auth) => openAt(service.origin, auth);

async function channelsAs(auth) {
  const answer = await api(service.origin, `/api/servers/${serverId}/channels`, { token: auth.accessToken });
  assert.equal(answer.status, 200);
  return answer.body;
}

async function categories() {
  const answer = await api(service.origin, `/api/servers/${serverId}/channels/categories`, { token: ayse.accessToken });
  assert.equal(answer.status, 200);
  return answer.body;
}

/** The channel row and whether it is shown inside the given category's list. */
function rowInCategory(page, categoryId, channelId) {
  return page
    .locator('li', { has: page.getByTestId(`category-${categoryId}`) })
    .getByTestId(`channel-row-${channelId}`);
}

/** Presses on a row, moves past the drag threshold in steps and releases on the target point. */
async function dragTo(page, source, target) {
  const from = await source.boundingBox();
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 + 8, { steps: 2 });
  await page.mouse.move(target.x, target.y, { steps: 8 });
  await page.mouse.up();
}

describe('channel panel', () => {
  it('creates a category and then a channel inside it through the panel', async () => {
    const client = await openSignedIn(ayse);
    const { page } = client;
    try {
      await page.getByTestId('channel-panel-add-category').click();
      const categoryDialog = page.getByRole('dialog', { name: 'Create category' });
      await categoryDialog.getByLabel('Name').fill('  Planning  ');
      await categoryDialog.getByRole('button', { name: 'Create' }).click();
      await categoryDialog.waitFor({ state: 'detached' });
      const planning = await waitForAsync(
        async () => (await categories()).find((category) => category.name === 'Planning'),
        'the new category at the service',
      );
      const header = page.getByTestId(`category-${planning.id}`);
      await header.waitFor();

      await header.click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Create channel' }).click();
      const channelDialog = page.getByRole('dialog', { name: 'Create channel' });
      await channelDialog.getByLabel('Name').fill('roadmap');
      await channelDialog.getByLabel('Short description').fill('Where we are going');
      await channelDialog.getByRole('button', { name: 'Create' }).click();
      await channelDialog.waitFor({ state: 'detached' });

      const roadmap = await waitForAsync(
        async () => (await channelsAs(ayse)).find((channel) => channel.name === 'roadmap'),
        'the new channel at the service',
      );
      assert.equal(roadmap.categoryId, planning.id);
      assert.equal(roadmap.type, 'text');
      await rowInCategory(page, planning.id, roadmap.id).waitFor();
    } finally {
      await client.close();
    }
  });

  it('drags a channel into another category: saved, kept after a reload, and seen live by others', async () => {
    const projects = (await categories()).find((category) => category.name === 'Projects');
    const announcements = (await channelsAs(ayse)).find((channel) => channel.name === 'announcements');
    assert.equal(announcements.categoryId ?? null, null);

    const owner = await openSignedIn(ayse);
    const other = await openSignedIn(mert);
    try {
      const row = owner.page.getByTestId(`channel-row-${announcements.id}`);
      await row.waitFor();
      await other.page.getByTestId(`channel-row-${announcements.id}`).waitFor();
      // The lower half of the category's header means "first in this category".
      const header = await owner.page.getByTestId(`category-${projects.id}`).boundingBox();
      await dragTo(owner.page, row, { x: header.x + header.width / 2, y: header.y + header.height * 0.8 });

      await rowInCategory(owner.page, projects.id, announcements.id).waitFor();
      await waitForAsync(
        async () =>
          (await channelsAs(ayse)).find((channel) => channel.id === announcements.id)?.categoryId === projects.id,
        'the move to reach the service',
      );
      await rowInCategory(other.page, projects.id, announcements.id).waitFor();

      await owner.page.reload();
      await rowInCategory(owner.page, projects.id, announcements.id).waitFor();
    } finally {
      await owner.close();
      await other.close();
    }
  });

  it('puts the old order back and says so when the service refuses a move', async () => {
    const general = (await channelsAs(ayse)).find((channel) => channel.name === 'general');
    const before = (await channelsAs(ayse)).find((channel) => channel.id === general.id);
    const client = await openSignedIn(ayse);
    const { page } = client;
    try {
      await page.route('**/channels/layout', (route) =>
        route.fulfill({
          status: 403,
          contentType: 'application/json',
          body: JSON.stringify({ code: 'test.refused', message: 'no' }),
        }),
      );
      const row = page.getByTestId(`channel-row-${general.id}`);
      const homeCategory = before.categoryId;
      await row.waitFor();
      const list = page.locator('.channel-tree > ul');
      const drop = await list.boundingBox();
      // Below every row: the end of the top level.
      await dragTo(page, row, { x: drop.x + drop.width / 2, y: drop.y + drop.height - 2 });
      await page.getByText('The channel order could not be saved.').waitFor();
      await rowInCategory(page, homeCategory, general.id).waitFor();
      const after = (await channelsAs(ayse)).find((channel) => channel.id === general.id);
      assert.deepEqual([after.categoryId, after.position], [before.categoryId, before.position]);
    } finally {
      await client.close();
    }
  });

  it('moves a category one place up with Alt+Up from the keyboard', async () => {
    const order = async () =>
      (await categories()).sort((a, b) => a.position - b.position).map((category) => category.name);
    const before = await order();
    const index = before.indexOf('Projects');
    assert.ok(index > 0, `Projects is not first: ${before}`);
    const projects = (await categories()).find((category) => category.name === 'Projects');
    const client = await openSignedIn(ayse);
    try {
      const header = client.page.getByTestId(`category-${projects.id}`);
      await header.focus();
      await client.page.keyboard.press('Alt+ArrowUp');
      const expected = [...before];
      expected.splice(index, 1);
      expected.splice(index - 1, 0, 'Projects');
      await waitForAsync(
        async () => (await order()).join() === expected.join(),
        'the new category order at the service',
      );
      // The category stays expanded and keeps the focus.
      assert.equal(await header.getAttribute('aria-expanded'), 'true');
      assert.equal(await header.evaluate((element) => element === document.activeElement), true);
    } finally {
      await client.close();
    }
  });

  it('marks a channel unread and counts a mention when another member writes there; selecting it clears both', async () => {
    const channels = await channelsAs(ayse);
    const general = channels.find((channel) => channel.name === 'general');
    const announcements = channels.find((channel) => channel.name === 'announcements');
    const client = await openSignedIn(ayse);
    const { page } = client;
    try {
      await page.getByTestId(`channel-row-${general.id}`).click();
      await page.getByTestId(`channel-unread-${general.id}`).waitFor({ state: 'detached' });
      await page.getByTestId(`channel-row-${announcements.id}`).click();
      await page.getByTestId('chat-header').filter({ hasText: 'announcements' }).waitFor();

      const sent = await api(service.origin, `/api/channels/${general.id}/messages`, {
        method: 'POST',
        token: mert.accessToken,
        body: { content: `Anyone around, <@${ayse.user.id}>?` },
      });
      assert.equal(sent.status < 300, true, JSON.stringify(sent.body));
      await page.getByTestId(`channel-unread-${general.id}`).waitFor();
      const mentions = page.getByTestId(`channel-mentions-${general.id}`);
      await mentions.waitFor();
      assert.equal(await mentions.textContent(), '1');

      await page.getByTestId(`channel-row-${general.id}`).click();
      await page.getByTestId(`channel-unread-${general.id}`).waitFor({ state: 'detached' });
      await mentions.waitFor({ state: 'detached' });
      assert.equal(await page.getByTestId(`channel-row-${general.id}`).getAttribute('aria-current'), 'true');
    } finally {
      await client.close();
    }
  });

  it('a rule denying View channel to everyone hides the channel from another member', async () => {
    const design = (await channelsAs(mert)).find((channel) => channel.name === 'design');
    assert.ok(design, 'mert sees design at first');
    const owner = await openSignedIn(ayse);
    const other = await openSignedIn(mert);
    try {
      const otherRow = other.page.getByTestId(`channel-row-${design.id}`);
      await otherRow.waitFor();

      await owner.page.getByTestId(`channel-row-${design.id}`).click({ button: 'right' });
      await owner.page.getByRole('menuitem', { name: 'Permissions' }).click();
      const dialog = owner.page.getByRole('dialog');
      const everyone = dialog.getByTestId('override-rule-everyone');
      await everyone.waitFor();
      await everyone.getByRole('group', { name: 'View channel' }).getByRole('button', { name: 'Deny' }).click();
      await dialog.getByTestId('overrides-save').click();
      await dialog.waitFor({ state: 'detached' });

      const rules = await api(service.origin, `/api/servers/${serverId}/channels/${design.id}/permissions`, {
        token: ayse.accessToken,
      });
      assert.deepEqual(
        rules.body.map((rule) => [rule.targetType, rule.denyPermissions]),
        [['Everyone', ['ViewChannel']]],
      );
      // The service tells the server's members that the layout changed; mert's panel reloads.
      await otherRow.waitFor({ state: 'detached' });
      assert.equal(
        (await channelsAs(mert)).some((channel) => channel.id === design.id),
        false,
      );
      // The owner keeps seeing it.
      await owner.page.getByTestId(`channel-row-${design.id}`).waitFor();
    } finally {
      await owner.close();
      await other.close();
    }
  });
});
