// Read acknowledgements settle: when the newest message of the open channel or conversation is
// deleted (by its author, by someone else), the reader's client sends at most a request or two
// and then stays quiet, in the channel itself and after moving to the friends workspace.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

/** A settled client makes no more than a handful of calls in the counting window. */
const QUIET_LIMIT = 4;
const COUNT_WINDOW_MS = 3000;

let service;
let ayse;
let mert;
let server;

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayse = await login(service.origin, 'ayse');
  mert = await login(service.origin, 'mert');
  server = (await api(service.origin, '/api/servers', { token: ayse.accessToken })).body[0];
});
after(async () => {
  await service?.stop();
});

async function call(path, auth, options = {}) {
  const answer = await api(service.origin, path, { token: auth.accessToken, ...options });
  assert.equal(
    answer.status < 300,
    true,
    `${options.method ?? 'GET'} ${path}: ${answer.status} ${JSON.stringify(answer.body)}`,
  );
  return answer.body;
}

/** Counts the page's API requests (method and path) while `ms` pass. */
async function requestsDuring(page, ms) {
  const seen = [];
  const listener = (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/api/')) seen.push(`${request.method()} ${url.pathname}`);
  };
  page.on('request', listener);
  await new Promise((resolve) => setTimeout(resolve, ms));
  page.off('request', listener);
  return seen;
}

function assertQuiet(seen, where) {
  assert.ok(
    seen.length <= QUIET_LIMIT,
    `${where}: ${seen.length} requests in ${COUNT_WINDOW_MS} ms, e.g. ${seen.slice(0, 3).join(', ')}`,
  );
}

describe('read acknowledgement after the newest message is deleted', () => {
  const deleters = [
    ['its author, the reader herself', () => ayse],
    ['another member', () => mert],
  ];

  for (const [who, deleter] of deleters) {
    it(`stays quiet in a channel when ${who} deletes it`, async () => {
      const channel = await call(`/api/servers/${server.id}/channels`, server.ownerId === mert.user.id ? mert : ayse, {
        method: 'POST',
        body: { name: `quiet-${deleter() === ayse ? 'own' : 'other'}`, type: 'text', categoryId: null },
      });
      const path = `/api/channels/${channel.id}/messages`;
      const kept = await call(path, mert, { method: 'POST', body: { content: 'stays' } });
      const client = await openSignedIn(service.origin, ayse);
      const { page } = client;
      try {
        await page.getByTestId(`channel-row-${channel.id}`).click();
        await page.getByTestId(`message-${kept.id}`).waitFor({ timeout: 15000 });
        const newest = await call(path, deleter(), { method: 'POST', body: { content: 'soon gone' } });
        await page.getByTestId(`message-${newest.id}`).waitFor({ timeout: 10000 });
        await waitForAsync(
          async () => (await call(`/api/channels/${channel.id}/read-state`, ayse)).lastReadMessageId === newest.id,
          'the newest message to be acknowledged',
        );

        await call(`${path}/${newest.id}`, deleter(), { method: 'DELETE' });
        await page.getByTestId(`message-${newest.id}`).waitFor({ state: 'detached', timeout: 10000 });
        assertQuiet(await requestsDuring(page, COUNT_WINDOW_MS), 'in the channel');

        await page.getByTestId('rail-home').click();
        assertQuiet(await requestsDuring(page, COUNT_WINDOW_MS), 'in the friends workspace');

        const state = await call(`/api/channels/${channel.id}/read-state`, ayse);
        assert.equal(state.unreadCount, 0);
      } finally {
        await client.close();
      }
    });
  }

  it('stays quiet in a direct conversation when its newest message is deleted', async () => {
    const direct = await call(`/api/conversations/direct/${mert.user.id}`, ayse, { method: 'POST' });
    const path = `/api/conversations/${direct.id}/messages`;
    const kept = await call(path, mert, { method: 'POST', body: { content: 'hello there' } });
    const client = await openSignedIn(service.origin, ayse);
    const { page } = client;
    try {
      await page.getByTestId('rail-home').click();
      await page
        .getByRole('list', { name: 'Conversations' })
        .getByRole('button', { name: new RegExp(mert.user.displayName) })
        .click();
      const messages = page.locator('.conversation-centre__messages');
      await messages.getByText(kept.content, { exact: true }).waitFor({ timeout: 15000 });
      for (const deleter of [mert, ayse]) {
        const newest = await call(path, deleter, {
          method: 'POST',
          body: { content: `gone soon from ${deleter.user.username}` },
        });
        await messages.getByText(newest.content, { exact: true }).waitFor({ timeout: 10000 });
        await call(`${path}/${newest.id}`, deleter, { method: 'DELETE' });
        await messages.getByText(newest.content, { exact: true }).waitFor({ state: 'detached', timeout: 10000 });
        assertQuiet(await requestsDuring(page, COUNT_WINDOW_MS), `after ${deleter.user.username} deleted`);
      }
    } finally {
      await client.close();
    }
  });
});
