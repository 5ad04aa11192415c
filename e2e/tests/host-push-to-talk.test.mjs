// Push-to-talk in the real desktop host (over CDP, under Xvfb): the user's settings choose
// push-to-talk, the host grabs the shortcut on the X server, and a key press injected with
// xdotool (no window of the app needs the focus) opens the microphone: a Chromium member in the
// same voice channel hears audio energy while the key is held and silence after its release.
//
// The host talks to the API origin it was built with (MURMIKA_API_ORIGIN, by default
// http://127.0.0.1:8787), so the service is started on that port.

import { execFileSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { demoVoiceChannel } from '../lib/demoCommunity.mjs';
import { startVoiceService } from '../lib/media.mjs';
import { clientDist, login, waitForAsync } from '../lib/session.mjs';
import { startVoiceHost } from '../lib/voiceHost.mjs';
import { openProbedClient, remoteAudioPeak } from '../lib/voiceProbe.mjs';

const apiOrigin = new URL(process.env.MURMIKA_API_ORIGIN || 'http://127.0.0.1:8787');
const AUDIBLE = 0.01;
const SHORTCUT = 'Alt+Shift+V';

let voice;
let host;
let peer;
let ayse;
let mert;
let voiceChannelId;

const xdotool = (...args) => execFileSync('xdotool', args, { env: host.env });

before(async () => {
  voice = await startVoiceService({ demo: true, staticDir: clientDist, port: Number(apiOrigin.port) });
  const origin = voice.service.origin;
  ayse = await login(origin, 'ayse');
  mert = await login(origin, 'mert');
  ({ channelId: voiceChannelId } = await demoVoiceChannel(origin, ayse.accessToken));

  host = await startVoiceHost(ayse, voiceChannelId, {
    settings: { voiceActivationMode: 'push-to-talk', pushToTalkShortcut: SHORTCUT },
  });
});

after(async () => {
  await peer?.close();
  await host?.stop();
  await voice?.stop();
});

describe('push-to-talk in the desktop host', () => {
  it('holding the shortcut opens the microphone for the other side; releasing it closes it', async () => {
    const page = host.page;
    // Signed in: the shortcut is registered with the host at once.
    await page.waitForFunction(
      (shortcut) =>
        window.__MURMIKA_SHELL__.invoke('globalShortcut.isRegistered', { shortcut }).then((answer) => answer === true),
      SHORTCUT,
      { timeout: 20000, polling: 250 },
    );

    await page.evaluate((id) => document.querySelector(`[data-testid="channel-row-${id}"]`).click(), voiceChannelId);
    await page.waitForFunction(
      () => document.querySelector('[data-testid="voice-view"]')?.textContent.includes('Live stage'),
      null,
      {
        timeout: 30000,
      },
    );

    peer = await openProbedClient(voice.service.origin, mert, []);
    await peer.page.getByTestId(`channel-row-${voiceChannelId}`).click();
    await peer.page.getByTestId(`voice-card-${ayse.user.id}`).waitFor({ timeout: 30000 });

    const peak = () => remoteAudioPeak(peer.page, ayse.user.id);
    // Not held: the member hears nothing (no playback yet, or silence).
    await waitForAsync(async () => (await peak()) < AUDIBLE / 2, 'the host is silent before the key', 20000);

    xdotool('keydown', 'alt+shift+v');
    try {
      await waitForAsync(
        async () => (await peak()) > AUDIBLE,
        'the member hears the host while the key is held',
        30000,
      );
    } finally {
      xdotool('keyup', 'alt+shift+v');
    }
    await waitForAsync(async () => (await peak()) < AUDIBLE / 2, 'the host is silent after the release', 20000);
  });
});
