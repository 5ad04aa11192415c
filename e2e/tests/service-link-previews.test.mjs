// Link previews fetch pages named by users; a page that answers slowly, or one that leads back
// to the service, must cost nobody else anything. The pages here are served on loopback, which
// the service may fetch only with --allow-private-link-previews.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';

// The service gives up on a page after this long (its fetch deadline).
const fetchDeadlineMs = 5000;

// /stall/... never answers (the socket is held until the test ends); /page answers a small
// article; /to-service/PATH redirects to the service's own PATH.
function startPages(serviceOrigin) {
  const held = new Set();
  const hits = new Map();
  const server = http.createServer((request, response) => {
    hits.set(request.url, (hits.get(request.url) ?? 0) + 1);
    if (request.url.startsWith('/stall/')) {
      held.add(response);
      return;
    }
    if (request.url.startsWith('/to-service/')) {
      response.writeHead(302, { Location: `${serviceOrigin()}/${request.url.slice('/to-service/'.length)}` });
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(
      '<html><head><title>Real title</title>' +
        '<meta property="og:image" content="/cover.png"></head><body>article</body></html>',
    );
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: (path) => `http://127.0.0.1:${server.address().port}${path}`,
        hits: (path) => hits.get(path) ?? 0,
        close: () => {
          for (const response of held) response.destroy();
          server.closeAllConnections();
          return new Promise((done) => server.close(done));
        },
      }),
    );
  });
}

function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(fraction * sorted.length) - 1)];
}

async function timed(promise) {
  const started = performance.now();
  const answer = await promise;
  return { ...answer, ms: performance.now() - started };
}

describe('link previews', () => {
  let service;
  let pages;
  let users;
  let stallCount = 0;
  const stalledUrl = () => pages.url(`/stall/${(stallCount += 1)}`);
  const resolve = (user, url) =>
    api(service.origin, '/api/link-previews/resolve', {
      method: 'POST',
      token: user.accessToken,
      body: { url },
    });

  before(async () => {
    service = await startService({ allowPrivateLinkPreviews: true });
    pages = await startPages(() => service.origin);
    users = [];
    for (let i = 0; i < 10; i += 1) users.push(await registerUser(service.origin));
  });
  after(async () => {
    await pages?.close();
    await service?.stop();
  });

  test('stalled pages hold up neither other requests nor each other', async (t) => {
    // Two stalled pages for each of four users: eight fetches at once.
    const previews = users
      .slice(0, 4)
      .flatMap((user) => [timed(resolve(user, stalledUrl())), timed(resolve(user, stalledUrl()))]);
    const unrelated = [];
    const until = performance.now() + fetchDeadlineMs - 1000;
    while (performance.now() < until) {
      const answer = await timed(api(service.origin, '/api/users/me', { token: users[5].accessToken }));
      assert.equal(answer.status, 200);
      unrelated.push(answer.ms);
    }
    const settled = await Promise.all(previews);
    t.diagnostic(
      `unrelated requests: ${unrelated.length}, p50 ${percentile(unrelated, 0.5).toFixed(1)} ms, ` +
        `p99 ${percentile(unrelated, 0.99).toFixed(1)} ms`,
    );
    // Generous against a busy machine; a service that fetches on its network thread makes
    // these wait whole seconds.
    assert.ok(percentile(unrelated, 0.99) <= 250, `p99 ${percentile(unrelated, 0.99)} ms`);
    for (const answer of settled) {
      assert.equal(answer.status, 504);
      assert.equal(answer.body.code, 'link_previews.timed_out');
      // Side by side, not one after another (the last would come at 8 x 5 s).
      assert.ok(answer.ms < fetchDeadlineMs + 2500, `answered after ${answer.ms} ms`);
    }
  });

  test('a link that stalled is not fetched again at once', async () => {
    const url = stalledUrl();
    const first = await timed(resolve(users[0], url));
    assert.equal(first.status, 504);
    const again = await timed(resolve(users[1], url));
    assert.equal(again.status, 504);
    assert.ok(again.ms < 1000, `answered after ${again.ms} ms`);
    assert.equal(pages.hits(new URL(url).pathname), 1);
  });

  test('previews in flight are limited per user and in all', async () => {
    // One user asks for five stalled pages at once: three wait, two are refused at once.
    const mine = [1, 2, 3, 4, 5].map(() => timed(resolve(users[0], stalledUrl())));
    const refusedAtOnce = await Promise.all(
      mine.map((answer) =>
        Promise.race([
          answer.then(({ status }) => status),
          new Promise((r) => {
            setTimeout(() => r('waiting'), 1500);
          }),
        ]),
      ),
    );
    assert.deepEqual(refusedAtOnce.filter((status) => status === 429).length, 2, String(refusedAtOnce));
    // Five more users take the remaining fetches; the next page for anyone waits its turn.
    const theirs = users.slice(1, 6).map((user) => timed(resolve(user, stalledUrl())));
    await new Promise((r) => {
      setTimeout(r, 1000);
    });
    const busy = await timed(resolve(users[6], stalledUrl()));
    assert.equal(busy.status, 503);
    assert.equal(busy.headers.get('retry-after'), '1');
    const settled = await Promise.all([...mine, ...theirs]);
    assert.deepEqual(settled.map(({ status }) => status).sort(), [429, 429, 504, 504, 504, 504, 504, 504, 504, 504]);
  });

  test('a page that leads back to the service is answered, not deadlocked', async () => {
    const answer = await timed(resolve(users[0], pages.url('/to-service/api/legal/catalog')));
    assert.equal(answer.status, 422);
    assert.equal(answer.body.code, 'link_previews.not_html');
    assert.ok(answer.ms < 2000, `answered after ${answer.ms} ms`);
  });

  test('a page is read once and answered from the cache after', async () => {
    const url = pages.url('/article');
    const first = await resolve(users[0], url);
    assert.equal(first.status, 200);
    assert.equal(first.body.title, 'Real title');
    assert.equal(first.body.imageUrl, pages.url('/cover.png'));
    const again = await resolve(users[1], url);
    assert.deepEqual(again.body, first.body);
    assert.equal(pages.hits('/article'), 1);
  });
});
