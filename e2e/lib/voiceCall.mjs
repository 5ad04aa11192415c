// The stage of a two-person voice test: the service with its media server and demo community,
// Ayşe and Mert signed in, the demo voice channel, and joining it through the channel panel.

import { demoVoiceChannel } from './demoCommunity.mjs';
import { startVoiceService } from './media.mjs';
import { clientDist, login } from './session.mjs';

/** @returns {Promise<{ voice: Awaited<ReturnType<typeof startVoiceService>>, origin: string, ayse: object, mert: object, serverId: string, voiceChannelId: string }>} */
export async function startDemoVoiceCall() {
  const voice = await startVoiceService({ demo: true, staticDir: clientDist });
  const origin = voice.service.origin;
  const ayse = await login(origin, 'ayse');
  const mert = await login(origin, 'mert');
  const { serverId, channelId: voiceChannelId } = await demoVoiceChannel(origin, ayse.accessToken);
  return { voice, origin, ayse, mert, serverId, voiceChannelId };
}

/** Joins the voice channel from the channel panel and waits for the live stage. */
export async function joinThroughPanel(page, voiceChannelId) {
  await page.getByTestId(`channel-row-${voiceChannelId}`).click();
  await page.getByTestId('voice-view').getByText('Live stage').waitFor({ timeout: 20000 });
}
