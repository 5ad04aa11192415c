// Six members in one voice channel, each in its own headless Chromium with a fake microphone that
// speaks, so every client publishes and every client plays five others. Once all six see each
// other, a window is measured: main-thread busy share (CPU the kernel charged to the page's
// renderer main thread over wall time; task wall time would count waiting for a core on this
// shared machine), JS heap (CDP), the browser's process tree memory (PSS) and CPU, and the media
// server's CPU.
import { api, registerUser } from '../../e2e/lib/accounts.mjs';
import { demoVoiceChannel } from '../../e2e/lib/demoCommunity.mjs';
import { startVoiceService } from '../../e2e/lib/media.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../../e2e/lib/session.mjs';
import { fakeMediaFlags } from '../../e2e/lib/voiceProbe.mjs';
import { measureTrees, rootPidWith } from './processCpu.mjs';

const PEOPLE = 6;
const SETTLE_MS = Number(process.env.BENCH_ROOM_SETTLE_MS ?? 5000);
const WINDOW_MS = Number(process.env.BENCH_ROOM_WINDOW_MS ?? 15000);

async function heapMB(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return (metrics.find((metric) => metric.name === 'JSHeapUsedSize')?.value ?? 0) / 1e6;
}

const voice = await startVoiceService({ demo: true, staticDir: clientDist });
const clients = [];
try {
  const origin = voice.service.origin;
  const ayse = await login(origin, 'ayse');
  const { serverId, channelId } = await demoVoiceChannel(origin, ayse.accessToken);
  const invite = await api(origin, `/api/servers/${serverId}/invites`, {
    method: 'POST',
    token: ayse.accessToken,
    body: { expiresInHours: 24, isUnlimited: true },
  });

  const people = [ayse, await login(origin, 'mert')];
  while (people.length < PEOPLE) {
    const user = await registerUser(origin);
    await api(origin, `/api/invites/${invite.body.code}/join`, { method: 'POST', token: user.accessToken });
    people.push(await login(origin, user.user.username, user.password));
  }

  for (const person of people) {
    const browser = await openSignedIn(origin, person, { args: fakeMediaFlags });
    const cdp = await browser.context.newCDPSession(browser.page);
    await cdp.send('Performance.enable');
    clients.push({ person, browser, cdp });
    await browser.page.getByTestId(`channel-row-${channelId}`).click();
    await browser.page.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 60000 });
  }
  for (const { browser } of clients) {
    await waitForAsync(
      async () => (await browser.page.locator('[data-testid^="voice-card-"]').count()) === PEOPLE,
      'six cards on every client',
      60000,
    );
  }
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));

  const trees = Object.fromEntries(
    clients.map(({ browser }, index) => [`client ${index + 1}`, rootPidWith(browser.profile)]),
  );
  trees['media server'] = voice.media.pid;
  const usage = await measureTrees(trees, WINDOW_MS);
  const heaps = await Promise.all(clients.map(({ cdp }) => heapMB(cdp)));

  clients.forEach((_, index) => {
    const tree = usage[`client ${index + 1}`];
    console.log(
      `six-person room, client ${index + 1}: main thread busy ${tree.mainThreadPercent.toFixed(1)} %, JS heap ${heaps[index].toFixed(1)} MB, browser ${tree.memoryMB.toFixed(0)} MB (PSS), ${tree.corePercent.toFixed(0)} % of one core in all its processes`,
    );
  });
  const media = usage['media server'];
  console.log(
    `six-person room, media server: ${media.corePercent.toFixed(1)} % of one core, ${media.memoryMB.toFixed(0)} MB (PSS)`,
  );
} finally {
  for (const { browser } of clients) await browser.close();
  await voice.stop();
}
