// Two Chromium members in a voice channel with fake devices: one shares its (fake) screen at the
// default profile, 1080p at 30 fps, the other watches it in the share view. After a settling
// period, CPU is sampled over a window from /proc for each browser's process tree and the media
// server, next to what getStats reports for the video sent and decoded.
import { demoVoiceChannel } from '../../e2e/lib/demoCommunity.mjs';
import { startVoiceService } from '../../e2e/lib/media.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../../e2e/lib/session.mjs';
import { fakeMediaFlags, fakeScreenFlags, recordPeerConnections } from '../../e2e/lib/voiceProbe.mjs';
import { measureTrees, rootPidWith } from './processCpu.mjs';

const SETTLE_MS = Number(process.env.BENCH_SHARE_SETTLE_MS ?? 5000);
const WINDOW_MS = Number(process.env.BENCH_SHARE_WINDOW_MS ?? 15000);

function videoStats(page, type) {
  return page.evaluate(async (type) => {
    const out = { frames: 0, width: 0, height: 0, bytes: 0 };
    for (const peer of window.__voicePeers ?? []) {
      if (peer.connectionState === 'closed') continue;
      (await peer.getStats()).forEach((report) => {
        if (report.type !== type || report.kind !== 'video') return;
        out.frames += (type === 'inbound-rtp' ? report.framesDecoded : report.framesEncoded) ?? 0;
        out.bytes += (type === 'inbound-rtp' ? report.bytesReceived : report.bytesSent) ?? 0;
        // The largest layer is the one the watcher gets at this size.
        if ((report.frameWidth ?? 0) > out.width) {
          out.width = report.frameWidth;
          out.height = report.frameHeight;
        }
      });
    }
    return out;
  }, type);
}

const voice = await startVoiceService({ demo: true, staticDir: clientDist });
const browsers = [];
try {
  const origin = voice.service.origin;
  const ayse = await login(origin, 'ayse');
  const mert = await login(origin, 'mert');
  const { channelId } = await demoVoiceChannel(origin, ayse.accessToken);

  const joined = async (auth) => {
    const browser = await openSignedIn(origin, auth, { args: [...fakeMediaFlags, ...fakeScreenFlags] });
    browsers.push(browser);
    await recordPeerConnections(browser.page);
    await browser.page.reload();
    await browser.page.waitForSelector('.loading-card', { state: 'detached', timeout: 30000 });
    await browser.page.getByTestId(`channel-row-${channelId}`).click();
    await browser.page.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 30000 });
    return browser;
  };
  const sharer = await joined(ayse);
  const watcher = await joined(mert);

  await sharer.page.getByRole('button', { name: 'Ekran paylaşımı' }).click();
  await sharer.page.getByRole('dialog', { name: 'Screen share' }).getByRole('button', { name: 'Start stream' }).click();
  await sharer.page.getByTestId('share-view').waitFor({ timeout: 30000 });
  await watcher.page.getByTestId(`live-badge-${ayse.user.id}`).first().click({ timeout: 30000 });
  await waitForAsync(async () => (await videoStats(watcher.page, 'inbound-rtp')).frames > 30, 'decoded frames', 30000);
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));

  const trees = {
    sharer: rootPidWith(sharer.profile),
    watcher: rootPidWith(watcher.profile),
    'media server': voice.media.pid,
  };
  const sentBefore = await videoStats(sharer.page, 'outbound-rtp');
  const gotBefore = await videoStats(watcher.page, 'inbound-rtp');
  const usage = await measureTrees(trees, WINDOW_MS);
  const sent = await videoStats(sharer.page, 'outbound-rtp');
  const got = await videoStats(watcher.page, 'inbound-rtp');
  const seconds = WINDOW_MS / 1000;

  console.log(
    `screen share 1080p30 profile: sent ${sent.width}x${sent.height} top layer, ${((sent.frames - sentBefore.frames) / seconds).toFixed(1)} frames/s encoded over all layers, ${(((sent.bytes - sentBefore.bytes) * 8) / seconds / 1e6).toFixed(2)} Mbit/s`,
  );
  console.log(
    `screen share received: ${got.width}x${got.height}, ${((got.frames - gotBefore.frames) / seconds).toFixed(1)} frames/s decoded, ${(((got.bytes - gotBefore.bytes) * 8) / seconds / 1e6).toFixed(2)} Mbit/s`,
  );
  for (const [name, figure] of Object.entries(usage)) {
    console.log(
      `screen share CPU ${name}: ${figure.corePercent.toFixed(0)} % of one core, ${figure.memoryMB.toFixed(0)} MB (PSS of the process tree)`,
    );
  }
} finally {
  for (const browser of browsers) await browser.close();
  await voice.stop();
}
