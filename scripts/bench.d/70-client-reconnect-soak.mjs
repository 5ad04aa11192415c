// Reconnect soak, in Chromium against the local service through a loopback TCP proxy:
//  - the reader (ayse) has a fresh channel open; the poster (mert) posts about 20 messages a
//    second into it, and about 2 a second into a second channel the reader does not open;
//  - the proxy cuts the reader's hub connection SOAK_CUTS times (default 100), each 0.5-1.5 s
//    after the client is back; every tenth cut also refuses new hub connections for 2.5 s, so the gap outgrows
//    one page of history;
//  - then the poster stops, the reader's window is read back row by row (scrolling up through
//    all of it) and compared with the service's own list: none missing, none twice, none out of
//    order; and the second channel's unread count must be what the service reports.
// Exits non-zero when anything is lost, duplicated or miscounted; prints the figures either way.
import { randomInt } from 'node:crypto';
import net from 'node:net';

import { api } from '../../e2e/lib/accounts.mjs';
import { startService } from '../../e2e/lib/service.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../../e2e/lib/session.mjs';

const CUTS = Number(process.env.SOAK_CUTS ?? 100);
const RATE = Number(process.env.SOAK_RATE ?? 20);
const SIDE_EVERY = 10; // one message in the unread channel for every ten in the read one

/** A loopback TCP proxy that knows which of its connections carry the hub. */
function startProxy() {
  const connections = new Set();
  let target = 0;
  let refuseHubUntil = 0;
  const server = net.createServer((client) => {
    const upstream = net.connect(target, '127.0.0.1');
    const pair = { client, upstream, hub: false };
    connections.add(pair);
    const drop = () => {
      connections.delete(pair);
      client.destroy();
      upstream.destroy();
    };
    client.once('data', (first) => {
      // The WebSocket upgrade of the hub; negotiation and REST calls pass untouched.
      pair.hub = first.toString('latin1', 0, 64).startsWith('GET /hubs/chat');
      if (pair.hub && Date.now() < refuseHubUntil) {
        drop();
        return;
      }
      upstream.write(first);
      client.pipe(upstream);
      upstream.pipe(client);
    });
    client.on('error', drop);
    upstream.on('error', drop);
    client.on('close', drop);
    upstream.on('close', drop);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        setTarget: (port) => {
          target = port;
        },
        /** Destroys every hub connection at once (no close frame: a dropped network). */
        cutHub(refuseMs = 0) {
          refuseHubUntil = Date.now() + refuseMs;
          let cut = 0;
          for (const pair of [...connections]) {
            if (!pair.hub) continue;
            pair.client.destroy();
            pair.upstream.destroy();
            connections.delete(pair);
            cut += 1;
          }
          return cut;
        },
        /** Open hub connections (a reconnecting client has none). */
        hubOpen: () => [...connections].filter((pair) => pair.hub).length,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Every message of a channel as the service holds it, oldest first. */
async function serviceMessages(origin, token, channelId) {
  const all = [];
  let before = '';
  for (;;) {
    const page = await api(origin, `/api/channels/${channelId}/messages?limit=100${before}`, { token });
    if (page.status !== 200) throw new Error(`history: ${page.status} ${JSON.stringify(page.body)}`);
    all.unshift(...page.body.messages);
    if (!page.body.hasMore || page.body.messages.length === 0) return all;
    before = `&before=${page.body.messages[0].id}`;
  }
}

/**
 * The message ids the reader's window shows, oldest first: scrolls up from the end to the very
 * start (older pages load on the way) and stitches the rows each view shows into one list.
 */
async function windowMessages(page) {
  return page.evaluate(async () => {
    const scroller = document.querySelector('[data-testid="message-scroller"]');
    const list = []; // ids in window order
    const seen = new Set();
    const twiceInOneView = new Set();
    const settle = () => new Promise((resolve) => setTimeout(resolve, 120));
    const collect = () => {
      const rows = [...scroller.querySelectorAll('article[data-testid^="message-"]')]
        .map((row) => ({
          id: row.getAttribute('data-testid').slice('message-'.length),
          top: row.getBoundingClientRect().top,
        }))
        .sort((a, b) => a.top - b.top)
        .map((row) => row.id);
      const counts = new Map();
      for (const id of rows) counts.set(id, (counts.get(id) ?? 0) + 1);
      for (const [id, count] of counts) if (count > 1) twiceInOneView.add(id);
      // New rows go next to a neighbour already placed: after the one above, or before the one below.
      rows.forEach((id, index) => {
        if (seen.has(id)) return;
        seen.add(id);
        const above = rows
          .slice(0, index)
          .reverse()
          .find((other) => seen.has(other) && other !== id);
        const below = rows.slice(index + 1).find((other) => seen.has(other));
        if (above !== undefined) list.splice(list.indexOf(above) + 1, 0, id);
        else if (below !== undefined) list.splice(list.indexOf(below), 0, id);
        else list.push(id);
      });
    };
    scroller.scrollTop = scroller.scrollHeight;
    await settle();
    let stillAtTop = 0;
    for (let step = 0; step < 20000 && stillAtTop < 25; step += 1) {
      collect();
      if (scroller.scrollTop <= 0) {
        stillAtTop += 1; // older pages may still be loading
        scroller.scrollTop = 0;
      } else {
        stillAtTop = 0;
        scroller.scrollTop = Math.max(0, scroller.scrollTop - scroller.clientHeight * 0.6);
      }
      await settle();
    }
    collect();
    return { ids: list, twiceInOneView: [...twiceInOneView] };
  });
}

const proxy = await startProxy();
const service = await startService({ demo: true, staticDir: clientDist, publicOrigin: proxy.origin });
proxy.setTarget(Number(new URL(service.origin).port));
let browser;
try {
  const ayse = await login(service.origin, 'ayse');
  const mert = await login(service.origin, 'mert');
  const server = (await api(service.origin, '/api/servers', { token: ayse.accessToken })).body[0];
  const owner = server.ownerId === mert.user.id ? mert : ayse;
  const makeChannel = async (name) => {
    const created = await api(service.origin, `/api/servers/${server.id}/channels`, {
      method: 'POST',
      token: owner.accessToken,
      body: { name, type: 'text', categoryId: null },
    });
    if (created.status !== 201 && created.status !== 200) throw new Error(`channel: ${JSON.stringify(created.body)}`);
    return created.body.id;
  };
  const readId = await makeChannel('soak-read');
  const sideId = await makeChannel('soak-side');

  browser = await openSignedIn(proxy.origin, ayse);
  const { page } = browser;
  const duplicateKeyWarnings = [];
  page.on('console', (message) => {
    if (/same key/i.test(message.text())) duplicateKeyWarnings.push(message.text());
  });
  await page.getByTestId(`channel-row-${readId}`).click();
  await page.waitForSelector('[data-testid="message-scroller"]', { timeout: 15000 });
  await sleep(1500);

  // The poster: RATE messages a second into the read channel, every SIDE_EVERY-th also one into
  // the side channel. Posts go straight to the service (not through the proxy).
  let posting = true;
  let posted = 0;
  let sidePosted = 0;
  let postFailures = 0;
  const poster = (async () => {
    const start = performance.now();
    for (let i = 0; posting; i += 1) {
      const send = (channelId, content) =>
        api(service.origin, `/api/channels/${channelId}/messages`, {
          method: 'POST',
          token: mert.accessToken,
          body: { content },
        }).then((answer) => {
          if (answer.status >= 300) postFailures += 1;
        });
      await send(readId, `soak ${i}`);
      posted += 1;
      if (i % SIDE_EVERY === SIDE_EVERY - 1) {
        await send(sideId, `side ${i}`);
        sidePosted += 1;
      }
      const wait = start + ((i + 1) * 1000) / RATE - performance.now();
      if (wait > 0) await sleep(wait);
    }
  })();

  const soakStart = performance.now();
  let hubConnectionsCut = 0;
  let longGaps = 0;
  for (let cut = 1; cut <= CUTS; cut += 1) {
    // Each cut drops a live connection: wait for the client to be back first.
    await waitForAsync(() => proxy.hubOpen() > 0, `the hub connection back before cut ${cut}`, 30000);
    await sleep(500 + randomInt(1000));
    const refuse = cut % 10 === 0 ? 2500 : 0;
    if (refuse) longGaps += 1;
    hubConnectionsCut += proxy.cutHub(refuse);
  }
  // Let the last reconnection settle before the poster stops.
  await sleep(3000);
  posting = false;
  await poster;
  const soakSeconds = (performance.now() - soakStart) / 1000;

  const expected = await serviceMessages(service.origin, ayse.accessToken, readId);
  // The client must catch up with the newest messages without any further help.
  const newestId = expected[expected.length - 1].id;
  await waitForAsync(
    () => page.locator(`[data-testid="message-${newestId}"]`).count(),
    'the newest message in the reader window',
    30000,
  );
  await sleep(1000);
  const shown = await windowMessages(page);

  const expectedIds = expected.map((message) => message.id);
  const expectedSet = new Set(expectedIds);
  const shownSet = new Set(shown.ids);
  const missing = expectedIds.filter((id) => !shownSet.has(id));
  const foreign = shown.ids.filter((id) => !expectedSet.has(id));
  // Rows drawn above a message the service holds as older than them.
  const position = new Map(expectedIds.map((id, index) => [id, index]));
  const shownPositions = shown.ids.filter((id) => position.has(id)).map((id) => position.get(id));
  let outOfOrder = 0;
  for (let i = 1; i < shownPositions.length; i += 1) if (shownPositions[i] < shownPositions[i - 1]) outOfOrder += 1;
  const duplicated = shown.twiceInOneView.length + duplicateKeyWarnings.length;

  // The side channel's unread count as the reader's channel list shows it, against the service.
  const readStates = await api(service.origin, `/api/servers/${server.id}/read-states`, { token: ayse.accessToken });
  const serviceUnread = readStates.body.find((state) => state.channelId === sideId)?.unreadCount ?? 0;
  const shownUnread = await page.evaluate((id) => {
    const badge = document.querySelector(`[data-testid="channel-unread-${id}"]`);
    const match = badge && /\d+/.exec(badge.getAttribute('aria-label') ?? '');
    return match ? Number(match[0]) : 0;
  }, sideId);
  const readChannelUnread = readStates.body.find((state) => state.channelId === readId)?.unreadCount ?? 0;

  console.log(
    `soak: ${soakSeconds.toFixed(0)} s, ${CUTS} cuts (${hubConnectionsCut} hub connections dropped, ${longGaps} with 2.5 s refused), ` +
      `${posted} messages posted to the open channel (${postFailures} posts failed), ${sidePosted} to the side channel`,
  );
  console.log(
    `window: ${shown.ids.length} rows for ${expected.length} service messages; missing ${missing.length}, duplicated ${duplicated}, ` +
      `not the service's ${foreign.length}, out of order ${outOfOrder}`,
  );
  console.log(
    `unread: side channel shows ${shownUnread}, service says ${serviceUnread}; open channel service count ${readChannelUnread}`,
  );
  const failed =
    missing.length > 0 || duplicated > 0 || foreign.length > 0 || outOfOrder > 0 || shownUnread !== serviceUnread;
  if (failed) {
    if (missing.length) console.log(`first missing: ${missing.slice(0, 5).join(', ')}`);
    process.exitCode = 1;
  }
} finally {
  await browser?.close?.();
  await service.stop();
  await proxy.close();
}
