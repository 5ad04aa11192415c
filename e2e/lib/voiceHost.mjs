// The desktop host in a voice test: started with a fake capture device that speaks, and signed
// in as one user with the client's stored settings of the test.

import { startHost } from './host.mjs';
import { speechAudioFlag } from './speechAudio.mjs';

/** Starts the host with fake media; `prepare` runs on it before the sign-in (probes, listeners). */
export async function startVoiceHost(session, voiceChannelId, { settings = null, prepare = async () => {} } = {}) {
  const host = await startHost({
    env: {
      QTWEBENGINE_CHROMIUM_FLAGS:
        `--use-fake-device-for-media-stream ${speechAudioFlag()} --disable-gpu --disable-background-networking ` +
        '--disable-component-update',
    },
  });
  await prepare(host);
  await host.page.evaluate(
    ({ session, settings }) => {
      localStorage.setItem('accessToken', session.accessToken);
      localStorage.setItem('refreshToken', session.refreshToken);
      localStorage.setItem('user', JSON.stringify(session.user));
      if (settings) localStorage.setItem('murmika-settings', JSON.stringify({ state: settings, version: 0 }));
    },
    { session, settings },
  );
  await host.page.reload();
  await host.page.waitForFunction(
    (id) => !!document.querySelector(`[data-testid="channel-row-${id}"]`),
    voiceChannelId,
    {
      timeout: 120000,
    },
  );
  return host;
}
