// The message window in a plain browser against the local service: a long channel history loads
// older pages as the reader scrolls up without the rows under their eye moving; a message another
// member posts appears at the bottom while the reader is there and is acknowledged as read; a
// reader who scrolled up is not pulled down; an empty channel shows its card; edits, reactions
// and deletions arrive live; attachments show a preview and download; links ask first.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';

const SEEDED = 220;
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

let service;
let ayse;
let mert;
let server;
let longChannel;

async function post(channelId, auth, content) {
  const answer = await api(service.origin, `/api/channels/${channelId}/messages`, {
    method: 'POST',
    token: auth.accessToken,
    body: { content },
  });
  assert.equal(answer.status < 300, true, `post: ${answer.status} ${JSON.stringify(answer.body)}`);
  return answer.body;
}

async function upload(channelId, auth, fileName, contentType, bytes) {
  const session = await api(service.origin, `/api/channels/${channelId}/messages/attachments/upload-session`, {
    method: 'POST',
    token: auth.accessToken,
    body: { fileName, contentType, size: bytes.length },
  });
  assert.equal(session.status, 200, JSON.stringify(session.body));
  const form = new FormData();
  for (const [name, value] of Object.entries(session.body.fields)) form.append(name, value);
  form.append('file', new Blob([bytes], { type: contentType }), fileName);
  const uploaded = await fetch(session.body.uploadUrl, { method: 'POST', body: form });
  assert.equal(uploaded.status < 300, true, `upload ${uploaded.status}`);
  return { objectKey: session.body.objectKey, fileName };
}

async function createTextChannel(name) {
  const owner = server.ownerId === mert.user.id ? mert : ayse;
  const answer = await api(service.origin, `/api/servers/${server.id}/channels`, {
    method: 'POST',
    token: owner.accessToken,
    body: { name, type: 'text', categoryId: null },
  });
  assert.equal(answer.status < 300, true, `create channel: ${answer.status} ${JSON.stringify(answer.body)}`);
  return answer.body;
}

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayse = await login(service.origin, 'ayse');
  mert = await login(service.origin, 'mert');
  server = (await api(service.origin, '/api/servers', { token: ayse.accessToken })).body[0];
  longChannel = await createTextChannel('long-history');
  // Twenty at a time keeps the order of creation close to the order of the numbers; the test
  // reads the order from the service, not from the numbers.
  for (let first = 0; first < SEEDED; first += 20) {
    await Promise.all(Array.from({ length: 20 }, (_, i) => post(longChannel.id, mert, `history ${first + i}`)));
  }
});
after(async () => {
  await service?.stop();
});

/** Opens Ayşe's client on `channelId` and waits until its newest message row is drawn. */
async function openChannel(channelId) {
  const client = await openSignedIn(service.origin, ayse);
  await client.page.getByTestId(`channel-row-${channelId}`).click();
  const newest = await api(service.origin, `/api/channels/${channelId}/messages?limit=1`, { token: ayse.accessToken });
  const last = newest.body.messages.at(-1);
  if (last) await client.page.getByTestId(`message-${last.id}`).waitFor({ timeout: 15000 });
  else await client.page.getByTestId('message-scroller').waitFor({ timeout: 15000 });
  return client;
}

/** The first row whose bottom is below the scroller's top edge, with its top relative to it. */
function firstVisibleRow(page) {
  return page.evaluate(() => {
    const scroller = document.querySelector('[data-testid="message-scroller"]');
    const edge = scroller.getBoundingClientRect().top;
    const rows = [...scroller.querySelectorAll('article[data-testid^="message-"]')]
      .map((row) => ({
        id: row.dataset.testid,
        top: row.getBoundingClientRect().top - edge,
        bottom: row.getBoundingClientRect().bottom - edge,
      }))
      .filter((row) => row.bottom > 0)
      .sort((a, b) => a.top - b.top);
    return rows[0] ?? null;
  });
}

const frames = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

async function scrollUpTo(page, target) {
  for (;;) {
    const top = await page.evaluate((goal) => {
      const scroller = document.querySelector('[data-testid="message-scroller"]');
      scroller.scrollTop = Math.max(goal, scroller.scrollTop - 250);
      return scroller.scrollTop;
    }, target);
    await frames(page);
    if (top <= target) return;
  }
}

function rowTop(page, testId) {
  return page.evaluate((id) => {
    const scroller = document.querySelector('[data-testid="message-scroller"]');
    const row = scroller.querySelector(`[data-testid="${id}"]`);
    return row ? row.getBoundingClientRect().top - scroller.getBoundingClientRect().top : null;
  }, testId);
}

function scrollerState(page) {
  return page.evaluate(() => {
    const scroller = document.querySelector('[data-testid="message-scroller"]');
    return {
      scrollTop: scroller.scrollTop,
      scrollHeight: scroller.scrollHeight,
      clientHeight: scroller.clientHeight,
      rows: scroller.querySelectorAll('article[data-testid^="message-"]').length,
    };
  });
}

describe('message window', () => {
  it('opens at the newest message and draws only the rows in view', async () => {
    const client = await openChannel(longChannel.id);
    try {
      const state = await scrollerState(client.page);
      assert.ok(
        state.scrollHeight - state.scrollTop - state.clientHeight < 120,
        `opened at the end: ${JSON.stringify(state)}`,
      );
      assert.ok(state.rows < 50, `a page of 50 is virtualised, ${state.rows} rows drawn`);
      assert.equal(await client.page.getByRole('log').count(), 1);
    } finally {
      await client.close();
    }
  });

  it('loads every older page while scrolled up, keeping the row under the eye in place', async () => {
    const client = await openChannel(longChannel.id);
    const { page } = client;
    try {
      let pages = 0;
      const olderLeft = async () =>
        (await page.getByRole('button', { name: 'Load more' }).count()) +
          (await page.getByRole('status').filter({ hasText: 'Loading...' }).count()) >
        0;
      while (await olderLeft()) {
        const before = await scrollerState(page);
        // The reader scrolls up in steps, as a wheel does, so the rows on the way are drawn and
        // measured; then they cross the last 100 px. Setting the offset lays out at once while the
        // scroll event (and so the request) comes later, so the row read here is where the
        // reader's eye is before the older page arrives.
        await scrollUpTo(page, 160);
        const anchor = await page.evaluate(() => {
          const scroller = document.querySelector('[data-testid="message-scroller"]');
          scroller.scrollTop = 60;
          const edge = scroller.getBoundingClientRect().top;
          const row = [...scroller.querySelectorAll('article[data-testid^="message-"]')]
            .map((element) => ({ id: element.dataset.testid, top: element.getBoundingClientRect().top - edge }))
            .filter((entry) => entry.top >= 0)
            .sort((a, b) => a.top - b.top)[0];
          return row ?? null;
        });
        assert.ok(anchor, 'a row is visible near the top');
        await waitForAsync(
          async () => (await scrollerState(page)).scrollHeight > before.scrollHeight + 200,
          `older page ${pages + 1}`,
        );
        pages += 1;
        // Let the newly drawn rows be measured, then the anchor row must be where it was.
        await frames(page);
        const after = await rowTop(page, anchor.id);
        assert.ok(after !== null, `${anchor.id} still drawn after page ${pages}`);
        assert.ok(
          Math.abs(after - anchor.top) <= 2,
          `${anchor.id} moved from ${anchor.top} to ${after} after page ${pages}`,
        );
        assert.ok(pages <= 10, 'pages keep coming');
      }
      assert.ok(pages >= 4, `${SEEDED} messages need at least four older pages, loaded ${pages}`);
      // The very first message of the channel is reachable at the top.
      const first = await waitForAsync(async () => {
        await page.evaluate(() => {
          document.querySelector('[data-testid="message-scroller"]').scrollTop = 0;
        });
        return (await page.getByText('history 0', { exact: true }).count()) > 0;
      }, 'the first message at the top');
      assert.ok(first);
      assert.equal(
        await page.getByRole('button', { name: 'Load more' }).count(),
        0,
        'no "Load more" once everything is loaded',
      );
    } finally {
      await client.close();
    }
  });

  it('shows a message another member posts at the bottom and acknowledges it as read', async () => {
    const client = await openChannel(longChannel.id);
    const { page } = client;
    try {
      const fresh = await post(longChannel.id, mert, 'a live one');
      await page.getByTestId(`message-${fresh.id}`).waitFor({ timeout: 10000 });
      await waitForAsync(async () => {
        const state = await scrollerState(page);
        return state.scrollHeight - state.scrollTop - state.clientHeight < 2;
      }, 'the window to follow to the end');
      const readState = await waitForAsync(async () => {
        const answer = await api(service.origin, `/api/channels/${longChannel.id}/read-state`, {
          token: ayse.accessToken,
        });
        return answer.body?.lastReadMessageId === fresh.id ? answer.body : null;
      }, 'the read acknowledgement of the live message');
      assert.equal(readState.unreadCount, 0);
      assert.equal(await page.getByTestId(`channel-unread-${longChannel.id}`).count(), 0);
    } finally {
      await client.close();
    }
  });

  it('leaves a reader who scrolled up where they are when a message arrives', async () => {
    const client = await openChannel(longChannel.id);
    const { page } = client;
    try {
      await page.evaluate(() => {
        const scroller = document.querySelector('[data-testid="message-scroller"]');
        scroller.scrollTop = Math.max(150, scroller.scrollHeight / 2 - scroller.clientHeight);
      });
      await frames(page);
      const before = await firstVisibleRow(page);
      const heightBefore = (await scrollerState(page)).scrollHeight;
      await post(longChannel.id, mert, 'while scrolled up');
      await waitForAsync(
        async () => (await scrollerState(page)).scrollHeight > heightBefore,
        'the new message to be added',
      );
      await frames(page);
      const after = await rowTop(page, before.id);
      assert.ok(
        after !== null && Math.abs(after - before.top) <= 2,
        `${before.id} moved from ${before.top} to ${after}`,
      );
      const state = await scrollerState(page);
      assert.ok(state.scrollHeight - state.scrollTop - state.clientHeight > 120, 'still scrolled up');
    } finally {
      await client.close();
    }
  });

  it('shows the empty channel card for a channel without messages', async () => {
    const empty = await createTextChannel('still-quiet');
    const client = await openChannel(empty.id);
    try {
      const log = client.page.getByTestId('message-scroller');
      await log.getByText('There is no trace in this channel yet').waitFor({ timeout: 10000 });
      assert.equal(await log.locator('article').count(), 0);
    } finally {
      await client.close();
    }
  });

  it('shows edits, reactions and deletions as they happen', async () => {
    const channel = await createTextChannel('live-changes');
    const kept = await post(channel.id, mert, 'first words');
    const doomed = await post(channel.id, mert, 'soon gone');
    const client = await openChannel(channel.id);
    const { page } = client;
    try {
      const row = page.getByTestId(`message-${kept.id}`);
      const changes = [
        [
          'an edit',
          () =>
            api(service.origin, `/api/channels/${channel.id}/messages/${kept.id}`, {
              method: 'PATCH',
              token: mert.accessToken,
              body: { content: 'better words' },
            }),
          async () => (await row.innerText()).includes('better words') && (await row.innerText()).includes('(Edited)'),
        ],
        [
          'a reaction',
          () =>
            api(service.origin, `/api/channels/${channel.id}/messages/${kept.id}/reactions/me`, {
              method: 'PUT',
              token: mert.accessToken,
              body: { unicodeEmoji: '👍' },
            }),
          async () =>
            (
              await row
                .locator('.reaction-pill:not(.reaction-pill--add)')
                .innerText()
                .catch(() => '')
            ).replace(/\s+/g, '') === '👍1',
        ],
        [
          'a deletion',
          () =>
            api(service.origin, `/api/channels/${channel.id}/messages/${doomed.id}`, {
              method: 'DELETE',
              token: mert.accessToken,
            }),
          async () => (await page.getByTestId(`message-${doomed.id}`).count()) === 0,
        ],
      ];
      for (const [what, change, shown] of changes) {
        const answer = await change();
        assert.equal(answer.status < 300, true, `${what}: ${answer.status} ${JSON.stringify(answer.body)}`);
        await waitForAsync(shown, `${what} to show`);
      }
    } finally {
      await client.close();
    }
  });

  it('previews images, downloads files and asks before following links', async () => {
    const channel = await createTextChannel('files-and-links');
    const image = await upload(channel.id, mert, 'dot.png', 'image/png', PNG);
    const file = await upload(channel.id, mert, 'notes.txt', 'text/plain', Buffer.from('plain notes'));
    const answer = await api(service.origin, `/api/channels/${channel.id}/messages`, {
      method: 'POST',
      token: mert.accessToken,
      body: { content: 'look at https://example.org/page.', attachments: [image, file] },
    });
    assert.equal(answer.status < 300, true, JSON.stringify(answer.body));
    const client = await openChannel(channel.id);
    const { page } = client;
    try {
      const row = page.getByTestId(`message-${answer.body.id}`);
      const thumbnail = row.getByRole('button', { name: 'Open preview of dot.png' });
      await waitForAsync(
        () => thumbnail.locator('img').evaluate((img) => img.complete && img.naturalWidth > 0),
        'the thumbnail to load',
      );
      await thumbnail.click();
      const preview = page.getByRole('dialog', { name: 'Image preview' });
      await preview.locator('img').waitFor();
      await page.keyboard.press('Escape');
      await preview.waitFor({ state: 'detached' });

      assert.ok((await row.innerText()).includes('11 B'), 'the file shows its size');
      const download = page.waitForEvent('download');
      await row.getByRole('button', { name: 'Download' }).click();
      assert.equal((await download).suggestedFilename(), 'notes.txt');
      await page.getByText('Download started').waitFor();

      await row.getByRole('link', { name: 'https://example.org/page' }).click();
      await page.getByRole('dialog').filter({ hasText: 'You are leaving Murmika' }).waitFor();
      assert.equal(page.url().startsWith(service.origin), true, 'the page itself did not navigate');
    } finally {
      await client.close();
    }
  });
});
