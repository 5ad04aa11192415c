// Voice inside the real desktop host (over CDP, under Xvfb): the host grants the microphone to the
// app itself (only the fake-device flag is passed, so the grant runs through the host), the user
// joins a voice channel from the channel panel, and audio flows both ways with a Chromium member:
// inbound packets and decoded energy on each side.
//
// The host talks to the API origin it was built with (MURMIKA_API_ORIGIN, by default
// http://127.0.0.1:8787), so the service is started on that port. The page is driven with in-page
// clicks rather than Playwright's actionability checks.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { demoVoiceChannel } from '../lib/demoCommunity.mjs';
import { startVoiceService } from '../lib/media.mjs';
import { clientDist, login, waitForAsync } from '../lib/session.mjs';
import { startVoiceHost } from '../lib/voiceHost.mjs';
import {
  AUDIBLE,
  hears,
  inboundAudioPackets,
  openProbedClient,
  publishedMicrophoneSource,
  recordPeerConnections,
  remoteAudioPeak,
} from '../lib/voiceProbe.mjs';

const apiOrigin = new URL(process.env.MURMIKA_API_ORIGIN || 'http://127.0.0.1:8787');

let voice;
let host;
let peer;
let ayse;
let mert;
let voiceChannelId;
const bypassWarnings = [];

before(async () => {
  voice = await startVoiceService({ demo: true, staticDir: clientDist, port: Number(apiOrigin.port) });
  const origin = voice.service.origin;
  ayse = await login(origin, 'ayse');
  mert = await login(origin, 'mert');
  ({ channelId: voiceChannelId } = await demoVoiceChannel(origin, ayse.accessToken));

  host = await startVoiceHost(ayse, voiceChannelId, {
    prepare: async (started) => {
      await recordPeerConnections(started.context);
      started.page.on('console', (message) => {
        if (message.text().includes('[RNNoise]')) bypassWarnings.push(message.text());
      });
    },
  });
});

after(async () => {
  await peer?.close();
  await host?.stop();
  await voice?.stop();
});

describe('voice in the desktop host', () => {
  it('joins from the channel panel and audio flows both ways', async () => {
    const page = host.page;
    await page.evaluate((id) => document.querySelector(`[data-testid="channel-row-${id}"]`).click(), voiceChannelId);
    await page.waitForFunction(() => document.querySelector('[data-testid="voice-view"]')?.textContent.includes('Live stage'), null, {
      timeout: 30000,
    });

    peer = await openProbedClient(voice.service.origin, mert, []);
    await peer.page.getByTestId(`channel-row-${voiceChannelId}`).click();
    await peer.page.getByTestId(`voice-card-${ayse.user.id}`).waitFor({ timeout: 30000 });

    await waitForAsync(async () => (await inboundAudioPackets(page)) > 20, 'the host receives audio packets', 30000);
    await waitForAsync(async () => (await remoteAudioPeak(page, mert.user.id)) > AUDIBLE, 'the host decodes the member', 30000);
    // The host's engine has AudioContext.setSinkId, so the room mixes remote audio through Web
    // Audio (per-person gains above 100 %, output switching on the audio context): the member's
    // playback element is only the source and stays silent itself.
    const playback = await page.evaluate((id) => {
      const element = document.querySelector(`[data-voice-audio="microphone:${id}"]`);
      return element && { muted: element.muted, volume: element.volume };
    }, mert.user.id);
    assert.deepEqual(playback, { muted: true, volume: 0 });
    // Noise suppression is on by default: what the host sends is the denoising graph's output, and
    // the member hears the speech through it.
    assert.equal(await publishedMicrophoneSource(page), 'graph');
    await hears(peer.page, ayse.user.id, 'the member hears the host');
    assert.deepEqual(bypassWarnings, []);
  });
});
