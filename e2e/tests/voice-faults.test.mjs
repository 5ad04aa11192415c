// Voice faults end to end: with the media server unreachable, a join ends in the failure toast
// within bounded time (never an endless "Connecting..."), the resume record is gone and Join is
// offered again; the rest of the app keeps working.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { demoVoiceChannel } from '../lib/demoCommunity.mjs';
import { freeTcpPort, newMediaKeys } from '../lib/media.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn } from '../lib/session.mjs';
import { fakeMediaFlags } from '../lib/voiceProbe.mjs';

let service;
let browser;

before(async () => {
  // A media server address nobody listens on.
  const livekit = { url: `ws://127.0.0.1:${await freeTcpPort()}`, ...newMediaKeys() };
  service = await startService({ demo: true, staticDir: clientDist, livekit });
});

after(async () => {
  await browser?.close();
  await service?.stop();
});

describe('voice with the media server down', () => {
  it('shows the failure toast in bounded time, forgets the room and offers Join again', async () => {
    const ayse = await login(service.origin, 'ayse');
    const { channelId: voiceChannelId } = await demoVoiceChannel(service.origin, ayse.accessToken);

    browser = await openSignedIn(service.origin, ayse, { args: fakeMediaFlags });
    const { page } = browser;
    const startedAt = Date.now();
    await page.getByTestId(`channel-row-${voiceChannelId}`).click();
    await page.getByText('The voice channel could not be joined.').waitFor({ timeout: 25000 });
    assert.ok(Date.now() - startedAt < 25000);
    await page.getByTestId('voice-view').getByRole('button', { name: 'Join channel' }).waitFor();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('murmika.voice.resume')), null);
    assert.equal(await page.getByText('Live stage').count(), 0);
    assert.ok(browser.console.some((line) => line.includes('[voice] join failed')));
  });
});
