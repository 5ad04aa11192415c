// Two Chromium members with fake microphones: one stays in the voice channel, the other joins
// and leaves ten times. Each join is timed inside the page, from the click on Join until the
// staying member's playback element is attached and inbound audio packets have arrived.
import { demoVoiceChannel } from '../../e2e/lib/demoCommunity.mjs';
import { startVoiceService } from '../../e2e/lib/media.mjs';
import { clientDist, login, openSignedIn } from '../../e2e/lib/session.mjs';
import { fakeMediaFlags, recordPeerConnections } from '../../e2e/lib/voiceProbe.mjs';

const JOINS = Number(process.env.BENCH_VOICE_JOINS ?? 10);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const voice = await startVoiceService({ demo: true, staticDir: clientDist });
const browsers = [];
try {
  const origin = voice.service.origin;
  const ayse = await login(origin, 'ayse');
  const mert = await login(origin, 'mert');
  const { channelId } = await demoVoiceChannel(origin, ayse.accessToken);

  const stay = await openSignedIn(origin, mert, { args: fakeMediaFlags });
  browsers.push(stay);
  await stay.page.getByTestId(`channel-row-${channelId}`).click();
  await stay.page.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 30000 });

  const joiner = await openSignedIn(origin, ayse, { args: fakeMediaFlags });
  browsers.push(joiner);
  await recordPeerConnections(joiner.page);
  await joiner.page.reload();
  const { page } = joiner;
  // Select the channel once (that joins), then leave: the stage stays with its Join button.
  await page.getByTestId(`channel-row-${channelId}`).click();
  await page.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();

  const times = [];
  for (let i = 0; i < JOINS; i += 1) {
    await page.getByRole('button', { name: 'Join channel' }).waitFor({ timeout: 30000 });
    await page.waitForTimeout(500);
    const ms = await page.evaluate(async (otherId) => {
      const join = [...document.querySelectorAll('[data-testid="voice-view"] button')].find(
        (button) => button.textContent === 'Join channel',
      );
      const started = performance.now();
      join.click();
      while (performance.now() - started < 30000) {
        if (document.querySelector(`[data-voice-audio="microphone:${otherId}"]`)) {
          let packets = 0;
          for (const peer of window.__voicePeers) {
            if (peer.connectionState === 'closed') continue;
            (await peer.getStats()).forEach((report) => {
              if (report.type === 'inbound-rtp' && report.kind === 'audio') packets += report.packetsReceived ?? 0;
            });
          }
          if (packets > 0) return performance.now() - started;
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return -1;
    }, mert.user.id);
    if (ms < 0) throw new Error(`join ${i + 1}: no remote audio within 30 s`);
    times.push(ms);
    await page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
  }
  const sorted = [...times].sort((a, b) => a - b);
  console.log(
    `voice join to remote audio over ${JOINS} joins: p50 ${percentile(sorted, 50).toFixed(0)} ms, p95 ${percentile(sorted, 95).toFixed(0)} ms (min ${sorted[0].toFixed(0)}, max ${sorted.at(-1).toFixed(0)})`,
  );
} finally {
  for (const browser of browsers) await browser.close();
  await voice.stop();
}
