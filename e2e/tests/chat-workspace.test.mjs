// The workspace in a browser against the local service: a demo member lands in the demo server
// with its channels and chat; a server made through "Add server" joins the rail and opens; home
// and back keep the server and channel; an invite joined through the Join tab opens its server;
// somebody without servers sees the empty workspace; deleting the open server from the rail opens
// the next one.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login as loginAt, openSignedIn as openAt } from '../lib/session.mjs';

let service;

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
});
after(async () => {
  await service?.stop();
  const { rm } = await import('node:fs/promises');
  if (service?.dataDir) await rm(service.dataDir, { recursive: true, force: true });
});

const login = (identifier, password) => loginAt(service.origin, identifier, password);
const openSignedIn = (auth) => openAt(service.origin, auth);

async function demoServer(token) {
  const servers = await api(service.origin, '/api/servers', { token });
  assert.equal(servers.status, 200);
  const server = servers.body[0];
  const channels = await api(service.origin, `/api/servers/${server.id}/channels`, { token });
  return { server, textChannels: channels.body.filter((channel) => channel.type === 'text') };
}

const header = (page) => page.getByTestId('chat-header');
const channelName = async (page) => (await header(page).getByRole('heading').textContent()).trim();
const isCurrent = async (locator) => (await locator.getAttribute('aria-current')) === 'true';

describe('chat workspace', () => {
  it('opens the demo server with its channel panel and the chat view of a text channel', async () => {
    const ayse = await login('ayse');
    const { server, textChannels } = await demoServer(ayse.accessToken);
    const client = await openSignedIn(ayse);
    try {
      const { page } = client;
      await header(page).waitFor();
      assert.ok(await isCurrent(page.getByTestId(`rail-server-${server.id}`)), 'demo server marked in the rail');
      const name = await channelName(page);
      const open = textChannels.find((channel) => channel.name === name);
      assert.ok(open, `the chat shows a text channel of the demo server, not "${name}"`);
      await page.getByTestId(`channel-row-${open.id}`).waitFor();
      await page.getByTestId('message-scroller').waitFor();
      await page.getByTestId('composer-input').waitFor();
      assert.match(await header(page).textContent(), /\d+ members/);
      assert.match(await page.getByTestId('latency-indicator').getByRole('img').getAttribute('aria-label'), /\S/);
    } finally {
      await client.close();
    }
  });

  it('creates a server through "Add server", lists it in the rail and opens it from there', async () => {
    const ayse = await login('ayse');
    const client = await openSignedIn(ayse);
    try {
      const { page } = client;
      await header(page).waitFor();
      await page.getByTestId('rail-add').click();
      const dialog = page.getByRole('dialog');
      await dialog.getByRole('tab', { name: 'Create' }).waitFor();
      await dialog.getByRole('textbox', { name: 'Server name' }).fill('Night Shift Crew');
      await dialog.getByRole('button', { name: 'Create server' }).click();
      await dialog.waitFor({ state: 'detached' });

      const railButton = page
        .getByRole('navigation', { name: 'Choose server' })
        .getByRole('button', { name: 'Night Shift Crew' });
      await railButton.waitFor();
      assert.equal((await railButton.textContent()).trim(), 'NS');
      await railButton.click();
      await page.waitForFunction(
        () => document.querySelector('[data-testid="chat-header"] h1')?.textContent === 'general',
      );
      assert.ok(await isCurrent(railButton));
    } finally {
      await client.close();
    }
  });

  it('home shows the friends workspace and going back keeps the server and channel', async () => {
    const ayse = await login('ayse');
    const { server, textChannels } = await demoServer(ayse.accessToken);
    const client = await openSignedIn(ayse);
    try {
      const { page } = client;
      await header(page).waitFor();
      const other =
        textChannels.find((channel) => channel.name !== 'general' && !channel.name.includes('announce')) ??
        textChannels.at(-1);
      await page.getByTestId(`channel-row-${other.id}`).click();
      await page.waitForFunction(
        (name) => document.querySelector('[data-testid="chat-header"] h1')?.textContent === name,
        other.name,
      );

      await page.getByTestId('rail-home').click();
      await page.getByText('No conversation selected').waitFor();
      assert.ok(await isCurrent(page.getByTestId('rail-home')));
      assert.equal(await header(page).count(), 0);
      assert.equal(await isCurrent(page.getByTestId(`rail-server-${server.id}`)), false);

      await page.getByTestId(`rail-server-${server.id}`).click();
      await header(page).waitFor();
      assert.equal(await channelName(page), other.name);
      assert.equal(await isCurrent(page.getByTestId('rail-home')), false);
    } finally {
      await client.close();
    }
  });

  it('without servers shows the "Add server" card and placeholders; an invite joined there opens its server', async () => {
    const ayse = await login('ayse');
    const { server } = await demoServer(ayse.accessToken);
    const invite = await api(service.origin, `/api/servers/${server.id}/invites`, {
      method: 'POST',
      token: ayse.accessToken,
      body: { expiresInHours: 24, isUnlimited: false },
    });
    assert.equal(invite.status, 201, JSON.stringify(invite.body));

    const newcomer = await registerUser(service.origin);
    const client = await openSignedIn(await login(newcomer.user.username, newcomer.password));
    try {
      const { page } = client;
      const centre = page.getByTestId('workspace-centre');
      await centre.getByRole('heading', { name: 'You do not have a workspace yet' }).waitFor();
      await page.getByTestId('workspace-left').getByText('Standing by').waitFor();
      await page.getByTestId('workspace-right').getByText('Channel area is waiting').waitFor();

      await centre.getByRole('button', { name: 'Add server' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByRole('tab', { name: 'Join' }).click();
      await dialog.getByRole('textbox', { name: 'Invite code' }).fill(`murmika://invite/${invite.body.code}`);
      await dialog.getByRole('button', { name: 'Join server' }).click();
      await dialog.waitFor({ state: 'detached' });

      await header(page).waitFor();
      assert.ok(await isCurrent(page.getByTestId(`rail-server-${server.id}`)));
    } finally {
      await client.close();
    }
  });

  it('deleting the open server from its rail menu removes it and opens the first remaining one', async () => {
    const owner = await registerUser(service.origin);
    const auth = await login(owner.user.username, owner.password);
    const make = async (name) => {
      const created = await api(service.origin, '/api/servers', {
        method: 'POST',
        token: auth.accessToken,
        body: { name },
      });
      assert.equal(created.status, 201, JSON.stringify(created.body));
      return created.body;
    };
    const first = await make('First Light');
    const second = await make('Second Wind');
    const client = await openSignedIn(auth);
    try {
      const { page } = client;
      await header(page).waitFor();
      const secondButton = page.getByTestId(`rail-server-${second.id}`);
      await secondButton.click();
      await page.waitForFunction(
        (id) => document.querySelector(`[data-testid="rail-server-${id}"]`)?.getAttribute('aria-current') === 'true',
        second.id,
      );

      await secondButton.click({ button: 'right' });
      await page.getByRole('menu', { name: 'Second Wind' }).getByRole('menuitem', { name: 'Delete server' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByRole('textbox').fill('Second Wind');
      await dialog.getByRole('button', { name: 'Delete server' }).click();
      await dialog.waitFor({ state: 'detached' });

      await secondButton.waitFor({ state: 'detached' });
      await page.waitForFunction(
        (id) => document.querySelector(`[data-testid="rail-server-${id}"]`)?.getAttribute('aria-current') === 'true',
        first.id,
      );
      await header(page).waitFor();
    } finally {
      await client.close();
    }
  });
});
