// Real-media probes for voice tests, run inside a page: every peer connection the page opens is
// recorded (an init script) so a test can count inbound audio packets from getStats, and the
// remote playback elements' tracks can be measured with an AnalyserNode.

import { openSignedIn, waitForAsync } from './session.mjs';
import { speechAudioFlag } from './speechAudio.mjs';

/** Install before the page loads: keeps each RTCPeerConnection in window.__voicePeers. */
export async function recordPeerConnections(page) {
  await page.addInitScript(() => {
    const Native = window.RTCPeerConnection;
    window.__voicePeers = [];
    window.RTCPeerConnection = class extends Native {
      constructor(...args) {
        super(...args);
        window.__voicePeers.push(this);
      }
    };
  });
}

/** Inbound audio packets received so far over every peer connection of the page. */
export function inboundAudioPackets(page) {
  return page.evaluate(async () => {
    let packets = 0;
    for (const peer of window.__voicePeers ?? []) {
      if (peer.connectionState === 'closed') continue;
      const stats = await peer.getStats();
      stats.forEach((report) => {
        if (report.type === 'inbound-rtp' && report.kind === 'audio') packets += report.packetsReceived ?? 0;
      });
    }
    return packets;
  });
}

/**
 * The highest sample magnitude of the remote microphone of `userId` over `durationMs`, read from
 * the stream of its playback element; -1 when there is no such element.
 */
export function remoteAudioPeak(page, userId, durationMs = 1200) {
  return page.evaluate(
    async ({ userId, durationMs }) => {
      const element = document.querySelector(`[data-voice-audio="microphone:${userId}"]`);
      const stream = element?.srcObject;
      if (!(stream instanceof MediaStream) || stream.getAudioTracks().length === 0) return -1;
      const context = new AudioContext();
      await context.resume();
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      context.createMediaStreamSource(new MediaStream(stream.getAudioTracks())).connect(analyser);
      const samples = new Float32Array(analyser.fftSize);
      let peak = 0;
      const end = performance.now() + durationMs;
      while (performance.now() < end) {
        analyser.getFloatTimeDomainData(samples);
        for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      await context.close();
      return peak;
    },
    { userId, durationMs },
  );
}

/** Chromium flags for a page with a fake microphone (recorded speech) and autoplay without a gesture. */
export const fakeMediaFlags = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  speechAudioFlag(),
  '--autoplay-policy=no-user-gesture-required',
];

/** Video frames decoded so far over every peer connection of the page (screen shares). */
export function inboundVideoFramesDecoded(page) {
  return page.evaluate(async () => {
    let frames = 0;
    for (const peer of window.__voicePeers ?? []) {
      if (peer.connectionState === 'closed') continue;
      const stats = await peer.getStats();
      stats.forEach((report) => {
        if (report.type === 'inbound-rtp' && report.kind === 'video') frames += report.framesDecoded ?? 0;
      });
    }
    return frames;
  });
}

/** Chromium's fake screen for getDisplayMedia, picked without a dialog. */
export const fakeScreenFlags = ['--auto-select-desktop-capture-source=Entire screen', '--enable-usermedia-screen-capturing'];

/**
 * Where the page's published microphone comes from: "device" when a captured device track is
 * sent, "graph" when the output of an audio graph is (the noise suppressor), null when none.
 */
export function publishedMicrophoneSource(page) {
  return page.evaluate(() => {
    for (const peer of window.__voicePeers ?? []) {
      if (peer.connectionState === 'closed') continue;
      for (const sender of peer.getSenders()) {
        if (sender.track?.kind !== 'audio' || sender.track.readyState !== 'live') continue;
        // Chromium names an audio graph's output track after the node that makes it.
        return sender.track.label === 'MediaStreamAudioDestinationNode' ? 'graph' : 'device';
      }
    }
    return null;
  });
}

/** The decoded level above which a remote track counts as heard (the fake microphone's speech). */
export const AUDIBLE = 0.01;

/**
 * Opens a signed-in client with fake media whose peer connections are recorded: the probe is an
 * init script, so the page loads once more with it in place. Noise suppression keeps its default
 * (on), so what the other side hears has passed the denoiser. The browser joins `browsers` for
 * the file's clean-up.
 */
export async function openProbedClient(origin, auth, browsers, args = fakeMediaFlags) {
  const browser = await openSignedIn(origin, auth, { args });
  browsers.push(browser);
  await recordPeerConnections(browser.page);
  await browser.page.reload();
  await browser.page.waitForSelector('.loading-card', { state: 'detached', timeout: 20000 });
  return browser;
}

/** Inbound audio packets so far of each peer connection the page opened, in opening order; closed ones count 0. */
function inboundAudioPacketsByPeer(page) {
  return page.evaluate(async () =>
    Promise.all(
      (window.__voicePeers ?? []).map(async (peer) => {
        if (peer.connectionState === 'closed') return 0;
        let packets = 0;
        (await peer.getStats()).forEach((report) => {
          if (report.type === 'inbound-rtp' && report.kind === 'audio') packets += report.packetsReceived ?? 0;
        });
        return packets;
      }),
    ),
  );
}

/**
 * Waits until `page` receives audio packets and hears `userId` above the threshold. Packets are
 * counted per peer connection, so a connection the media library replaced (a reconnect) neither
 * hides nor fakes new ones.
 */
export async function hears(page, userId, what, timeoutMs = 15000) {
  const before = await inboundAudioPacketsByPeer(page);
  await waitForAsync(
    async () => (await inboundAudioPacketsByPeer(page)).some((packets, index) => packets > (before[index] ?? 0) + 20),
    `${what}: inbound audio packets`,
    timeoutMs,
  );
  return waitForAsync(async () => (await remoteAudioPeak(page, userId)) > AUDIBLE, `${what}: audible remote track`, 20000);
}
