// Voice channels end to end, against a real media server: two Chromium users with fake
// microphones join through the channel panel and hear each other (inbound packets and decoded
// energy on the remote track), a mute silences that side, a third member's channel panel follows
// a leave live, and a reloaded page rejoins its room.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, registerUser } from '../lib/accounts.mjs';
import { demoVoiceChannel } from '../lib/demoCommunity.mjs';
import { startVoiceService } from '../lib/media.mjs';
import { clientDist, login, openSignedIn, waitForAsync } from '../lib/session.mjs';
import { AUDIBLE, hears, openProbedClient, remoteAudioPeak } from '../lib/voiceProbe.mjs';

let voice;
let origin;
let ayse;
let mert;
let serverId;
let voiceChannelId;
const browsers = [];

before(async () => {
  voice = await startVoiceService({ demo: true, staticDir: clientDist });
  origin = voice.service.origin;
  ayse = await login(origin, 'ayse');
  mert = await login(origin, 'mert');
  ({ serverId, channelId: voiceChannelId } = await demoVoiceChannel(origin, ayse.accessToken));
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await voice?.stop();
});

async function joinThroughPanel(page) {
  await page.getByTestId(`channel-row-${voiceChannelId}`).click();
  await page.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 20000 });
}

describe('voice channel', () => {
  it('two members join through the panel and each hears the other; a mute silences that side', async () => {
    const a = await openProbedClient(origin, ayse, browsers);
    const m = await openProbedClient(origin, mert, browsers);
    await joinThroughPanel(a.page);
    await joinThroughPanel(m.page);
    await a.page.getByTestId(`voice-card-${mert.user.id}`).waitFor({ timeout: 20000 });
    await m.page.getByTestId(`voice-card-${ayse.user.id}`).waitFor({ timeout: 20000 });

    await hears(a.page, mert.user.id, 'ayse hears mert');
    await hears(m.page, ayse.user.id, 'mert hears ayse');

    await a.page.getByRole('button', { name: 'Mikrofonu kapat' }).click();
    await a.page.getByRole('button', { name: 'Mikrofonu aç' }).waitFor();
    await m.page
      .getByTestId(`voice-card-${ayse.user.id}`)
      .getByText('Microphone off', { exact: true })
      .first()
      .waitFor();
    await waitForAsync(async () => (await remoteAudioPeak(m.page, ayse.user.id)) < AUDIBLE / 2, 'ayse silent for mert');
    // The other direction still flows; one measuring window may fall into a pause of the speech.
    await waitForAsync(
      async () => (await remoteAudioPeak(a.page, mert.user.id)) > AUDIBLE,
      'mert still audible for ayse',
      20000,
    );
  });

  it('a third member sees the roster live; a leave removes the row; a reload rejoins', async () => {
    const invite = await api(origin, `/api/servers/${serverId}/invites`, {
      method: 'POST',
      token: ayse.accessToken,
      body: { expiresInHours: 24, isUnlimited: false },
    });
    const newcomer = await registerUser(origin);
    const joined = await api(origin, `/api/invites/${invite.body.code}/join`, {
      method: 'POST',
      token: newcomer.accessToken,
    });
    assert.ok(joined.status < 300, JSON.stringify(joined.body));
    const watcher = await openSignedIn(origin, await login(origin, newcomer.user.username, newcomer.password));
    browsers.push(watcher);
    const rosterRow = (userId) => watcher.page.getByTestId(`voice-roster-${userId}`);
    await rosterRow(ayse.user.id).waitFor({ timeout: 20000 });
    await rosterRow(mert.user.id).waitFor({ timeout: 20000 });

    const [a, m] = browsers;
    await m.page.getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await rosterRow(mert.user.id).waitFor({ state: 'detached', timeout: 20000 });
    await a.page.getByTestId(`voice-card-${mert.user.id}`).waitFor({ state: 'detached', timeout: 20000 });
    assert.equal(await rosterRow(ayse.user.id).count(), 1);

    // Mert comes back; Ayşe reloads and is back in the room, audible again (a new session starts unmuted).
    await joinThroughPanel(m.page);
    await a.page.reload();
    await a.page.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 30000 });
    await m.page.getByTestId(`voice-card-${ayse.user.id}`).waitFor({ timeout: 20000 });
    await hears(m.page, ayse.user.id, 'mert hears ayse after her reload');
  });
});
