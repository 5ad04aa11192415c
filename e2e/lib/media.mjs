// Starts a LiveKit media server for a test: loopback only, free ports, a fresh key pair, and
// optionally its signed webhooks pointed at the service. `startVoiceService` starts both in the
// order that lets each know the other's address. `startMediaCluster` starts several nodes that
// share one Redis: any node signals any room, the room itself lives on one of them.

import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import dgram from 'node:dgram';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort } from './ports.mjs';
import { startService } from './service.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const machineCache = '/var/cache/murmika/livekit-server-v1.13.5';
export const mediaServerBinary =
  process.env.MURMIKA_LIVEKIT_BINARY ??
  [path.join(repoRoot, 'build', 'tools', 'livekit-server'), machineCache].find((p) => existsSync(p)) ??
  path.join(repoRoot, 'build', 'tools', 'livekit-server');

const readyTimeoutMs = 15000;

/** A TCP port free on 127.0.0.1 at the time of asking (the name media tests know it by). */
export const freeTcpPort = freePort;

/** A UDP port free on 127.0.0.1 at the time of asking. */
export function freeUdpPort() {
  return new Promise((resolve, reject) => {
    const socket = dgram.createSocket('udp4');
    socket.once('error', reject);
    socket.bind(0, '127.0.0.1', () => {
      const { port } = socket.address();
      socket.close(() => resolve(port));
    });
  });
}

/** A key pair in the media server's format (the secret must be at least 32 characters). */
export function newMediaKeys() {
  return { key: `API${randomBytes(6).toString('hex')}`, secret: randomBytes(32).toString('base64url') };
}

/** The loopback-only configuration, as `scripts/run` writes it too. */
export function mediaServerConfig({ port, udpPort, key, secret, webhookUrl, redisAddress }) {
  const lines = [
    `port: ${port}`,
    'bind_addresses: ["127.0.0.1"]',
    'rtc:',
    `  udp_port: ${udpPort}`,
    '  tcp_port: 0',
    '  use_external_ip: false',
    '  node_ip: 127.0.0.1',
    '  enable_loopback_candidate: true',
    '  interfaces: { includes: ["lo"] }',
    '  ips: { includes: ["127.0.0.1/32"] }',
    `keys: { "${key}": "${secret}" }`,
    'logging: { level: warn }',
  ];
  if (webhookUrl) lines.push(`webhook: { api_key: "${key}", urls: ["${webhookUrl}"] }`);
  // With Redis the node joins the others: shared room records and a message bus between nodes.
  if (redisAddress) lines.push(`redis: { address: "${redisAddress}" }`);
  return lines.join('\n') + '\n';
}

/**
 * @param {{ port?: number, key?: string, secret?: string, webhookUrl?: string, redisAddress?: string }} [options]
 *   redisAddress: HOST:PORT of the Redis the nodes of a cluster share.
 * @returns {Promise<{ url: string, httpUrl: string, key: string, secret: string,
 *                     output: () => string, stop: () => Promise<void> }>}
 */
export async function startMediaServer({ port, key, secret, webhookUrl, redisAddress } = {}) {
  const keys = key && secret ? { key, secret } : newMediaKeys();
  const tcpPort = port ?? (await freeTcpPort());
  const udpPort = await freeUdpPort();
  const config = mediaServerConfig({ port: tcpPort, udpPort, ...keys, webhookUrl, redisAddress });
  // The configuration holds the secret: it goes through the environment, not the command line.
  const child = spawn(mediaServerBinary, [], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, LIVEKIT_CONFIG: config },
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const httpUrl = `http://127.0.0.1:${tcpPort}`;

  const deadline = Date.now() + readyTimeoutMs;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`media server exited with ${child.exitCode}\n${output}`);
    try {
      const answer = await fetch(`${httpUrl}/`);
      if (answer.ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`media server did not answer within ${readyTimeoutMs} ms\n${output}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }

  let stopped = false;
  return {
    pid: child.pid,
    port: tcpPort,
    webhookUrl,
    redisAddress,
    /** Ends it as a crash would (kill -9), without closing its rooms, and waits for the exit. */
    async kill() {
      stopped = true;
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGKILL');
      await exited;
    },
    url: `ws://127.0.0.1:${tcpPort}`,
    httpUrl,
    ...keys,
    output: () => output,
    async stop() {
      if (stopped) return;
      stopped = true;
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      // It needs about two seconds to close its rooms.
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}

/**
 * The service with a media server beside it, the media server's webhooks going to the service.
 * @param {Parameters<typeof startService>[0]} [serviceOptions]
 */
export async function startVoiceService(serviceOptions = {}) {
  const keys = newMediaKeys();
  const mediaPort = await freeTcpPort();
  const livekit = { url: `ws://127.0.0.1:${mediaPort}`, ...keys };
  const service = await startService({ ...serviceOptions, livekit });
  let media;
  try {
    media = await startMediaServer({
      port: mediaPort,
      ...keys,
      webhookUrl: `${service.origin}/api/voice/media-events`,
    });
  } catch (error) {
    await service.stop();
    throw error;
  }
  // A test may restart the service and put the new one in `stack.service`: stop whichever runs now,
  // or its process keeps the test file from ending.
  const stack = {
    service,
    media,
    /** Starts the media server again on the same address with the same keys (after a kill). */
    async restartMedia() {
      stack.media = await startMediaServer({ port: mediaPort, ...keys, webhookUrl: media.webhookUrl });
      return stack.media;
    },
    async stop() {
      await stack.media.stop();
      await stack.service.stop();
    },
  };
  return stack;
}

/**
 * Media server nodes sharing one Redis (`redisAddress`, HOST:PORT) and one key pair, each on its
 * own signalling and RTC ports, all sending their webhooks to `webhookUrl`. A room is hosted by
 * one node; a client signalled by another is bridged to it through Redis.
 * @param {{ redisAddress: string, webhookUrl?: string, nodes?: number, ports?: number[],
 *           keys?: { key: string, secret: string } }} options
 *   ports: the nodes' signalling ports, chosen before (when the service nodes must know them first).
 */
export async function startMediaCluster({ redisAddress, webhookUrl, nodes = 2, ports = [], keys = newMediaKeys() }) {
  const started = [];
  try {
    for (let i = 0; i < nodes; i += 1)
      started.push(await startMediaServer({ port: ports[i], ...keys, webhookUrl, redisAddress }));
  } catch (error) {
    for (const node of started) await node.stop();
    throw error;
  }
  return {
    nodes: started,
    ...keys,
    async stop() {
      await Promise.all(started.map((node) => node.stop()));
    },
  };
}
