// Screen sharing end to end, against a real media server: one Chromium user shares its (fake)
// screen from the share dialog, the other opens it from the LIVE badge, decodes its video frames
// and sees the share view; ending the share, from the app or from the platform's own control,
// closes it for the other live.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { demoVoiceChannel } from '../lib/demoCommunity.mjs';
import { startVoiceService } from '../lib/media.mjs';
import { clientDist, login, waitForAsync } from '../lib/session.mjs';
import { fakeMediaFlags, fakeScreenFlags, inboundVideoFramesDecoded, openProbedClient } from '../lib/voiceProbe.mjs';

let voice;
let origin;
let ayse;
let mert;
let voiceChannelId;
const browsers = [];

before(async () => {
  voice = await startVoiceService({ demo: true, staticDir: clientDist });
  origin = voice.service.origin;
  ayse = await login(origin, 'ayse');
  mert = await login(origin, 'mert');
  ({ channelId: voiceChannelId } = await demoVoiceChannel(origin, ayse.accessToken));
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await voice?.stop();
});

async function joinedClient(auth) {
  const browser = await openProbedClient(origin, auth, browsers, [...fakeMediaFlags, ...fakeScreenFlags]);
  await browser.page.getByTestId(`channel-row-${voiceChannelId}`).click();
  await browser.page.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 20000 });
  return browser;
}

async function startShareFromDialog(page) {
  await page.getByRole('button', { name: 'Ekran paylaşımı' }).click();
  const dialog = page.getByRole('dialog', { name: 'Screen share' });
  await dialog.getByRole('button', { name: 'Start stream' }).click();
  await dialog.waitFor({ state: 'detached', timeout: 20000 });
  await page.getByTestId('share-view').getByRole('heading', { name: 'You are live' }).waitFor({ timeout: 20000 });
}

/** Opens Ayşe's share from her LIVE badge and waits until frames are decoded and shown. */
async function watchAyse(page) {
  await page.getByTestId(`live-badge-${ayse.user.id}`).first().click();
  const view = page.getByTestId('share-view');
  await view.getByRole('heading', { name: 'Ayşe Yılmaz is live' }).waitFor({ timeout: 20000 });
  const before = await inboundVideoFramesDecoded(page);
  await waitForAsync(async () => (await inboundVideoFramesDecoded(page)) > before + 10, 'decoded share frames', 20000);
  await waitForAsync(
    () => page.getByTestId('share-video').evaluate((video) => video.videoWidth > 0 && video.readyState >= 2),
    'the share video playing in the view',
  );
  return view;
}

describe('screen sharing', () => {
  it('a share reaches the other side, and ending it closes it there live', async () => {
    const a = await joinedClient(ayse);
    const m = await joinedClient(mert);
    await m.page.getByTestId(`voice-card-${ayse.user.id}`).waitFor({ timeout: 20000 });

    await startShareFromDialog(a.page);
    const view = await watchAyse(m.page);
    assert.equal(await view.getByRole('button', { name: 'Back to chat' }).count(), 1);

    await a.page.getByTestId('share-view').getByRole('button', { name: 'End stream' }).click();
    await a.page.getByText('The stream ended.').waitFor();
    await m.page.getByTestId('share-view').waitFor({ state: 'detached', timeout: 20000 });
    await m.page.getByTestId('voice-view').waitFor();
    assert.equal(await m.page.getByTestId(`live-badge-${ayse.user.id}`).count(), 0);
  });

  it('a share ended by the platform’s own control ends for everyone', async () => {
    const [a, m] = browsers;
    await startShareFromDialog(a.page);
    await watchAyse(m.page);
    // What the system's "Stop sharing" does: the captured track ends.
    await a.page
      .getByTestId('share-video')
      .evaluate((video) => video.srcObject.getVideoTracks()[0].dispatchEvent(new Event('ended')));
    await a.page.getByTestId('share-view').waitFor({ state: 'detached', timeout: 20000 });
    await m.page.getByTestId('share-view').waitFor({ state: 'detached', timeout: 20000 });
    assert.equal(await a.page.getByRole('button', { name: 'Yayını bitir' }).count(), 0);
  });
});
