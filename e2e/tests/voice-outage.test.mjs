// A media server that dies mid-call, against the real one: two members in a call see "Reconnecting..."
// within 5 s of a kill -9; started again on the same address after 15 s, audio flows again both
// ways with no click and the service lists both; away for 70 s, each is told the line was lost,
// the service lists nobody, and both rejoin by themselves once it is back.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { waitForAsync } from '../lib/session.mjs';
import { joinThroughPanel, startDemoVoiceCall } from '../lib/voiceCall.mjs';
import { hears, openProbedClient } from '../lib/voiceProbe.mjs';

let voice;
let origin;
let ayse;
let mert;
let serverId;
let voiceChannelId;
const browsers = [];
let pages = [];

before(async () => {
  ({ voice, origin, ayse, mert, serverId, voiceChannelId } = await startDemoVoiceCall());
  const a = await openProbedClient(origin, ayse, browsers);
  const m = await openProbedClient(origin, mert, browsers);
  pages = [a.page, m.page];
  for (const page of pages) await joinThroughPanel(page, voiceChannelId);
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await voice?.stop();
});

const lineChip = (page) => page.getByTestId('voice-line-chip');

async function listed() {
  const state = await api(origin, `/api/servers/${serverId}/voice-state`, { token: ayse.accessToken });
  return (state.body.find((entry) => entry.channelId === voiceChannelId)?.participants ?? []).map((p) => p.userId).sort();
}

const both = () => [ayse.user.id, mert.user.id].sort();

/** Both hear each other, both chips say Connected and the service lists both, within `ms`. */
async function callIsBack(ms, what) {
  const startedAt = Date.now();
  const [a, m] = pages;
  await Promise.all([hears(a, mert.user.id, `${what}: ayse hears mert`, ms), hears(m, ayse.user.id, `${what}: mert hears ayse`, ms)]);
  for (const page of pages) await lineChip(page).getByText('Connected', { exact: true }).waitFor({ timeout: ms });
  await waitForAsync(async () => (await listed()).join() === both().join(), `${what}: the service lists both`, ms);
  assert.ok(Date.now() - startedAt < ms, `${what} took ${Date.now() - startedAt} ms`);
}

describe('the media server killed mid-call', () => {
  it('shows Reconnecting... within 5 s, and back after 15 s audio flows again without a click', async () => {
    const [a, m] = pages;
    await hears(a, mert.user.id, 'ayse hears mert');
    await hears(m, ayse.user.id, 'mert hears ayse');

    const killedAt = Date.now();
    await voice.media.kill();
    await Promise.all(pages.map((page) => lineChip(page).getByText('Reconnecting...').waitFor({ timeout: 5000 })));
    assert.ok(Date.now() - killedAt < 5000);
    // The user panel says so before the room's name.
    await a.getByText(/^Reconnecting\.\.\. • /).waitFor({ timeout: 1000 });

    await new Promise((resolve) => setTimeout(resolve, 15000 - (Date.now() - killedAt)));
    await voice.restartMedia();
    await callIsBack(25000, 'after 15 s away');
  });

  it('away for 70 s: the line is lost with a toast, the service lists nobody, and both rejoin when it is back', async () => {
    const killedAt = Date.now();
    await voice.media.kill();
    await Promise.all(
      pages.map((page) => page.getByText('The voice line was lost. Trying to rejoin...').waitFor({ timeout: 70000 })),
    );
    await waitForAsync(async () => (await listed()).length === 0, 'the service lists nobody', 70000 - (Date.now() - killedAt));
    // Still shown in the room, reconnecting, rather than silently out of it.
    for (const page of pages) await lineChip(page).getByText('Reconnecting...').waitFor();

    await new Promise((resolve) => setTimeout(resolve, Math.max(0, 70000 - (Date.now() - killedAt))));
    await voice.restartMedia();
    await callIsBack(40000, 'after 70 s away');
  });
});
