// Voice rooms at the service, against a real media server: the join grant admits a real
// livekit-client in Chromium, rosters follow what the media server reports (joins, leaves,
// crashed clients, a service restart), and without a media server the routes refuse clearly.

import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { HttpTransportType, HubConnectionBuilder, LogLevel } from '@microsoft/signalr';

import { api } from '../lib/accounts.mjs';
import { demoVoiceChannel } from '../lib/demoCommunity.mjs';
import { launchBrowser } from '../lib/browser.mjs';
import { startVoiceService } from '../lib/media.mjs';
import { startService } from '../lib/service.mjs';

const livekitBundle = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  '../../client/node_modules/livekit-client/dist/livekit-client.umd.js',
);

async function signIn(origin, identifier) {
  const answer = await api(origin, '/api/auth/login', {
    method: 'POST',
    body: { identifier, password: 'murmika-demo' },
  });
  assert.equal(answer.status, 200);
  return answer.body;
}

/** A hub connection that records every "VoiceStateChanged" of a server it joined. */
async function watchVoice(origin, token, serverId) {
  const events = [];
  const hub = new HubConnectionBuilder()
    .withUrl(`${origin}/hubs/chat`, { accessTokenFactory: () => token, transport: HttpTransportType.WebSockets })
    .configureLogging(LogLevel.None)
    .build();
  hub.on('VoiceStateChanged', (payload) => events.push(payload));
  await hub.start();
  await hub.invoke('JoinServer', serverId);
  return {
    events,
    async waitFor(predicate, timeoutMs = 10000) {
      const deadline = Date.now() + timeoutMs;
      while (Date.now() < deadline) {
        const found = events.find(predicate);
        if (found) return found;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      throw new Error(`no matching VoiceStateChanged within ${timeoutMs} ms: ${JSON.stringify(events)}`);
    },
    stop: () => hub.stop(),
  };
}

async function rosterOf(origin, token, serverId, channelId) {
  const state = await api(origin, `/api/servers/${serverId}/voice-state`, { token });
  assert.equal(state.status, 200);
  return (state.body.find((entry) => entry.channelId === channelId)?.participants ?? []).map((p) => p.userId);
}

async function waitForRoster(origin, token, serverId, channelId, expected, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let roster;
  while (Date.now() < deadline) {
    roster = await rosterOf(origin, token, serverId, channelId);
    if (JSON.stringify(roster) === JSON.stringify(expected)) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.deepEqual(roster, expected);
}

/**
 * A Chromium page running livekit-client with a fake microphone, joined with a grant; with
 * `hubToken` the page also holds a hub connection, as the app does.
 */
async function joinInBrowser(origin, grant, { hubToken } = {}) {
  const browser = await launchBrowser({
    args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
  });
  // A loopback page is a secure context: microphone and WebRTC work there.
  await browser.page.goto(`${origin}/api/legal/catalog`);
  await browser.page.addScriptTag({ path: livekitBundle });
  await browser.page.evaluate(async ({ url, token }) => {
    const room = new window.LivekitClient.Room();
    window.disconnected = false;
    room.on('disconnected', () => (window.disconnected = true));
    await room.connect(url, token);
    await room.localParticipant.setMicrophoneEnabled(true);
    window.room = room;
  }, grant);
  if (hubToken) {
    await browser.page.evaluate(async (token) => {
      const negotiate = await fetch('/hubs/chat/negotiate?negotiateVersion=1', {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}` },
      }).then((answer) => answer.json());
      const id = encodeURIComponent(negotiate.connectionToken);
      const socket = new WebSocket(
        `ws://${location.host}/hubs/chat?id=${id}&access_token=${encodeURIComponent(token)}`,
      );
      await new Promise((resolve) => (socket.onopen = resolve));
      socket.send('{"protocol":"json","version":1}\x1e');
      window.hubSocket = socket;
    }, hubToken);
  }
  return browser;
}

describe('voice rooms at the service', () => {
  let stack;
  let ayse;
  let mert;
  let ids;
  let watcher;
  const browsers = [];

  before(async () => {
    stack = await startVoiceService({ demo: true });
    ayse = await signIn(stack.service.origin, 'ayse');
    mert = await signIn(stack.service.origin, 'mert');
    ids = await demoVoiceChannel(stack.service.origin, ayse.accessToken);
    watcher = await watchVoice(stack.service.origin, ayse.accessToken, ids.serverId);
  });
  after(async () => {
    await watcher?.stop();
    for (const browser of browsers) await browser.close();
    await stack?.stop();
  });

  const join = (user) =>
    api(stack.service.origin, `/api/channels/${ids.channelId}/voice/join`, { method: 'POST', token: user.accessToken });

  test('a granted client appears on the roster once connected and leaves it through the route', async () => {
    const grant = await join(ayse);
    assert.equal(grant.status, 200);
    assert.equal(grant.body.url, stack.media.url);
    assert.equal(grant.body.canPublishMicrophone, true);
    const browser = await joinInBrowser(stack.service.origin, grant.body);
    browsers.push(browser);

    const joined = await watcher.waitFor((e) => e.action === 'joined' && e.userId === ayse.user.id);
    assert.equal(joined.channelId, ids.channelId);
    assert.equal(joined.displayName, 'Ayşe Yılmaz');
    await waitForRoster(stack.service.origin, mert.accessToken, ids.serverId, ids.channelId, [ayse.user.id]);

    const left = await api(stack.service.origin, `/api/channels/${ids.channelId}/voice/leave`, {
      method: 'POST',
      token: ayse.accessToken,
    });
    assert.equal(left.status, 204);
    await watcher.waitFor((e) => e.action === 'left' && e.userId === ayse.user.id);
    assert.deepEqual(await rosterOf(stack.service.origin, mert.accessToken, ids.serverId, ids.channelId), []);
    // The media session ends too, not only the listing.
    await browser.page.waitForFunction(() => window.disconnected === true, null, { timeout: 10000 });
  });

  test('losing Speak mid-call takes the publish right away at the media server', async () => {
    const grant = await join(mert);
    assert.equal(grant.body.canPublishMicrophone, true);
    const browser = await joinInBrowser(stack.service.origin, grant.body);
    browsers.push(browser);
    await browser.page.waitForFunction(() => window.room.localParticipant.isMicrophoneEnabled, null, {
      timeout: 10000,
    });

    const permissions = `/api/servers/${ids.serverId}/channels/${ids.channelId}/permissions`;
    const deny = await api(stack.service.origin, permissions, {
      method: 'PUT',
      token: ayse.accessToken,
      body: {
        overrides: [
          { targetType: 'Member', targetUserId: mert.user.id, allowPermissions: [], denyPermissions: ['Speak'] },
        ],
      },
    });
    assert.equal(deny.status, 204);
    await browser.page.waitForFunction(() => window.room.localParticipant.permissions?.canPublish === false, null, {
      timeout: 10000,
    });
    // Still in the room, listening.
    assert.deepEqual(await rosterOf(stack.service.origin, ayse.accessToken, ids.serverId, ids.channelId), [
      mert.user.id,
    ]);
    const again = await join(mert);
    assert.equal(again.body.canPublishMicrophone, false);

    await api(stack.service.origin, permissions, { method: 'PUT', token: ayse.accessToken, body: { overrides: [] } });
    await api(stack.service.origin, `/api/channels/${ids.channelId}/voice/leave`, {
      method: 'POST',
      token: mert.accessToken,
    });
    await waitForRoster(stack.service.origin, ayse.accessToken, ids.serverId, ids.channelId, []);
    await browser.close();
  });

  test('screen sources reach the media server only with the Stream permission', async () => {
    const permissions = `/api/servers/${ids.serverId}/channels/${ids.channelId}/permissions`;
    const setOverrides = (overrides) =>
      api(stack.service.origin, permissions, { method: 'PUT', token: ayse.accessToken, body: { overrides } });
    assert.equal(
      (
        await setOverrides([
          { targetType: 'Member', targetUserId: mert.user.id, allowPermissions: [], denyPermissions: ['Stream'] },
        ])
      ).status,
      204,
    );
    const grant = await join(mert);
    assert.equal(grant.body.canPublishMicrophone, true);
    assert.equal(grant.body.canShareScreen, false);
    const browser = await joinInBrowser(stack.service.origin, grant.body);
    browsers.push(browser);
    // The media server holds the narrowed rights, so skipping the app's own check gains nothing.
    const attempt = () =>
      browser.page.evaluate(async () => {
        try {
          await window.room.localParticipant.setScreenShareEnabled(true);
          return window.room.localParticipant.getTrackPublication('screen_share') ? 'published' : 'nothing';
        } catch (error) {
          return `refused: ${error.message}`;
        }
      });
    assert.deepEqual(
      await browser.page.evaluate(() => window.room.localParticipant.permissions?.canPublishSources),
      [2],
    );
    assert.match(await attempt(), /^refused|^nothing$/);
    assert.equal(await browser.page.evaluate(() => window.room.localParticipant.isMicrophoneEnabled), true);

    // Granted again mid-call: the sweep widens the rights and a share goes out.
    await setOverrides([]);
    await browser.page.waitForFunction(
      () => window.room.localParticipant.permissions?.canPublishSources?.length === 3,
      null,
      {
        timeout: 10000,
      },
    );
    assert.equal(await attempt(), 'published');

    await api(stack.service.origin, `/api/channels/${ids.channelId}/voice/leave`, {
      method: 'POST',
      token: mert.accessToken,
    });
    await waitForRoster(stack.service.origin, ayse.accessToken, ids.serverId, ids.channelId, []);
    await browser.close();
  });

  test('a crashed client leaves the roster within seconds', async () => {
    watcher.events.length = 0;
    const grant = await join(mert);
    const browser = await joinInBrowser(stack.service.origin, grant.body, { hubToken: mert.accessToken });
    browsers.push(browser);
    await waitForRoster(stack.service.origin, ayse.accessToken, ids.serverId, ids.channelId, [mert.user.id]);

    // The renderer dies without any goodbye.
    const cdp = await browser.context.newCDPSession(browser.page);
    cdp.send('Page.crash').catch(() => undefined);
    // The media server alone would take about 25 s to give up on the session.
    await waitForRoster(stack.service.origin, ayse.accessToken, ids.serverId, ids.channelId, [], 15000);
    await watcher.waitFor((e) => e.action === 'left' && e.userId === mert.user.id);
  });

  test('after a service restart the roster is rebuilt from the media server', async () => {
    const grant = await join(ayse);
    const browser = await joinInBrowser(stack.service.origin, grant.body);
    browsers.push(browser);
    await waitForRoster(stack.service.origin, mert.accessToken, ids.serverId, ids.channelId, [ayse.user.id]);

    const { origin, dataDir } = stack.service;
    const port = Number(new URL(origin).port);
    await stack.service.stop({ keepData: true });
    stack.service = await startService({
      dataDir,
      port,
      livekit: { url: stack.media.url, key: stack.media.key, secret: stack.media.secret },
    });
    await waitForRoster(origin, mert.accessToken, ids.serverId, ids.channelId, [ayse.user.id]);
  });
});

describe('voice rooms without a media server', () => {
  test('join answers a clear error and voice state stays empty', async () => {
    const service = await startService({ demo: true });
    try {
      const ayse = await signIn(service.origin, 'ayse');
      const { serverId, channelId } = await demoVoiceChannel(service.origin, ayse.accessToken);
      const join = await api(service.origin, `/api/channels/${channelId}/voice/join`, {
        method: 'POST',
        token: ayse.accessToken,
      });
      assert.equal(join.status, 503);
      assert.equal(join.body.code, 'voice.media_server_unavailable');
      assert.deepEqual(await rosterOf(service.origin, ayse.accessToken, serverId, channelId), []);
    } finally {
      await service.stop();
    }
  });
});
