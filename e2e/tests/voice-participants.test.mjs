// The other person's card, against the real media server: it follows that person's own
// microphone (never the user's), unmuting clears "Microphone off" within a second, their speech
// lights the speaking ring; and the same account joining from another window, in the same room or
// another, ends the older window's session with a notice while the room keeps one card for them.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { joinThroughPanel, startDemoVoiceCall } from '../lib/voiceCall.mjs';
import { hears, openProbedClient } from '../lib/voiceProbe.mjs';

let voice;
let origin;
let ayse;
let mert;
let serverId;
let voiceChannelId;
const browsers = [];

before(async () => {
  ({ voice, origin, ayse, mert, serverId, voiceChannelId } = await startDemoVoiceCall());
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await voice?.stop();
});

const join = (page) => joinThroughPanel(page, voiceChannelId);

describe("the other person's card", () => {
  it('follows their own microphone and lights the ring when they speak', async () => {
    const a = (await openProbedClient(origin, ayse, browsers)).page;
    const m = (await openProbedClient(origin, mert, browsers)).page;
    await join(a);
    await join(m);
    const mertCard = a.getByTestId(`voice-card-${mert.user.id}`);
    await mertCard.waitFor({ timeout: 20000 });
    await hears(a, mert.user.id, 'ayse hears mert');

    // Mert's own view says the line is open; so does Ayşe's card for him, and his speech lights it.
    await m.getByTestId(`voice-card-${mert.user.id}`).getByText('Voice line is open').waitFor();
    await a.locator(`[data-testid="voice-card-${mert.user.id}"][data-speaking="true"]`).waitFor({ timeout: 15000 });
    assert.equal(await mertCard.getByText('Microphone off', { exact: true }).count(), 0);

    // Ayşe muting herself changes nothing on Mert's card.
    await a.getByRole('button', { name: 'Mikrofonu kapat' }).click();
    await a.getByRole('button', { name: 'Mikrofonu aç' }).waitFor();
    assert.equal(await mertCard.getByText('Microphone off', { exact: true }).count(), 0);

    await m.getByRole('button', { name: 'Mikrofonu kapat' }).click();
    await mertCard.getByText('Microphone off', { exact: true }).first().waitFor({ timeout: 5000 });
    assert.equal(await mertCard.getAttribute('data-speaking'), 'false');

    await m.getByRole('button', { name: 'Mikrofonu aç' }).click();
    const unmutedAt = Date.now();
    await mertCard.getByText('Microphone off', { exact: true }).first().waitFor({ state: 'detached', timeout: 5000 });
    const took = Date.now() - unmutedAt;
    assert.ok(took < 1000, `"Microphone off" cleared after ${took} ms`);
    await a.locator(`[data-testid="voice-card-${mert.user.id}"][data-speaking="true"]`).waitFor({ timeout: 15000 });
  });

  it('the same account joining from another window ends the older one with a notice', async () => {
    const [a, mFirst] = browsers.map((browser) => browser.page);
    const mSecond = (await openProbedClient(origin, mert, browsers)).page;
    await join(mSecond);

    await mFirst.getByText('You joined this call from another window').waitFor({ timeout: 15000 });
    await mFirst.getByTestId('voice-view').getByRole('button', { name: 'Join channel' }).waitFor();
    assert.equal(await mFirst.evaluate(() => sessionStorage.getItem('murmika.voice.resume')), null);
    await mSecond.getByTestId('voice-view').getByText('Live stage').waitFor();
    // Ayşe keeps one card for Mert, and hears the new window.
    assert.equal(await a.getByTestId(`voice-card-${mert.user.id}`).count(), 1);
    await hears(a, mert.user.id, 'ayse hears mert from his second window');

    // The first window joins another room: the second is told where its call went.
    const channels = await api(origin, `/api/servers/${serverId}/channels`, { token: mert.accessToken });
    const other = channels.body.find((channel) => channel.type === 'voice' && channel.id !== voiceChannelId);
    await mFirst.getByTestId(`channel-row-${other.id}`).click();
    await mFirst.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 20000 });
    await mSecond.getByText('You joined this call from another window').waitFor({ timeout: 15000 });
    await mSecond.getByTestId('voice-view').getByRole('button', { name: 'Join channel' }).waitFor();
  });
});
