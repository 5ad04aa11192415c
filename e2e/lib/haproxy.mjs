// Debian's HAProxy in front of service nodes, as an operator would run it: health checks on
// /api/health, WebSockets passed through, X-Forwarded-For appended, a refused connection tried
// again on another node. It reaches the nodes from its own loopback address (`sourceAddress`),
// which the nodes trust with --trusted-proxy, so nothing else on the machine can name a client.
// The configuration lives in a temporary directory with an admin socket for tests (servers put
// into maintenance, their state read).

import { spawn } from 'node:child_process';
import { rmSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

const haproxyBinary = '/usr/sbin/haproxy';
export const balancerSourceAddress = '127.0.0.2';
const readyTimeoutMs = 20000;

/**
 * @param {{ port: number, servers: { name: string, port: number }[], sourceAddress?: string,
 *           checkIntervalMs?: number }} options
 */
export function haproxyConfig({
  port,
  servers,
  sourceAddress = balancerSourceAddress,
  checkIntervalMs = 500,
  adminSocket,
}) {
  const lines = [
    'global',
    '  maxconn 4096',
    ...(process.getuid?.() === 0 ? ['  user haproxy', '  group haproxy'] : []),
    ...(adminSocket ? [`  stats socket ${adminSocket} mode 600 level admin`] : []),
    'defaults',
    '  mode http',
    '  timeout connect 2s',
    '  timeout client 60s',
    '  timeout server 60s',
    // Hub connections stay open for as long as the client is there.
    '  timeout tunnel 1h',
    '  timeout http-keep-alive 10s',
    // A node that refuses (killed, stopping) costs a request nothing: it goes to another.
    '  retries 3',
    '  option redispatch 1',
    'frontend murmika',
    `  bind 127.0.0.1:${port}`,
    '  option forwardfor',
    '  default_backend nodes',
    'backend nodes',
    '  balance roundrobin',
    `  source ${sourceAddress}`,
    '  option httpchk GET /api/health',
    '  http-check expect status 200',
    `  default-server inter ${checkIntervalMs}ms fastinter ${checkIntervalMs}ms fall 2 rise 2`,
    ...servers.map(({ name, port: serverPort }) => `  server ${name} 127.0.0.1:${serverPort} check`),
    '',
  ];
  return lines.join('\n');
}

/** One command on the admin socket; resolves with its answer. */
function adminCommand(socketPath, command) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(socketPath);
    let answer = '';
    socket.once('connect', () => socket.write(`${command}\n`));
    socket.on('data', (chunk) => {
      answer += chunk;
    });
    socket.once('close', () => resolve(answer));
    socket.once('error', reject);
  });
}

/**
 * @param {{ port: number, servers: { name: string, port: number }[] }} options
 * @returns {Promise<{ origin: string, port: number,
 *   serverStates: () => Promise<Record<string, string>>,
 *   waitForStates: (want: Record<string, string>, timeoutMs?: number) => Promise<void>,
 *   setServerState: (name: string, state: 'ready' | 'drain' | 'maint') => Promise<void>,
 *   stop: () => Promise<void>, stopSync: () => void }>}
 */
export async function startHaproxy({ port, servers }) {
  const dir = await mkdtemp(path.join(tmpdir(), 'murmika-haproxy-'));
  const adminSocket = path.join(dir, 'admin.sock');
  const configFile = path.join(dir, 'haproxy.cfg');
  await writeFile(configFile, haproxyConfig({ port, servers, adminSocket }), { mode: 0o600 });
  // -db: in the foreground; -W: master-worker, so a SIGTERM ends the whole thing.
  const child = spawn(haproxyBinary, ['-W', '-db', '-f', configFile], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));

  async function serverStates() {
    const csv = await adminCommand(adminSocket, 'show stat');
    const [header, ...rows] = csv.replace(/^# /, '').trim().split('\n');
    const columns = header.split(',');
    const states = {};
    for (const row of rows) {
      const cells = row.split(',');
      const record = Object.fromEntries(columns.map((name, i) => [name, cells[i]]));
      if (record.pxname === 'nodes' && record.svname !== 'BACKEND') states[record.svname] = record.status;
    }
    return states;
  }

  async function waitForStates(want, timeoutMs = readyTimeoutMs) {
    const deadline = Date.now() + timeoutMs;
    let states = {};
    for (;;) {
      if (child.exitCode !== null) throw new Error(`haproxy exited\n${stderr}`);
      states = await serverStates().catch(() => ({}));
      if (Object.entries(want).every(([name, state]) => states[name]?.startsWith(state))) return;
      if (Date.now() > deadline) {
        throw new Error(`haproxy servers are ${JSON.stringify(states)}, not ${JSON.stringify(want)}\n${stderr}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  const stopSync = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    await waitForStates(Object.fromEntries(servers.map(({ name }) => [name, 'UP'])));
  } catch (error) {
    stopSync();
    throw error;
  }
  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    serverStates,
    waitForStates,
    async setServerState(name, state) {
      await adminCommand(adminSocket, `set server nodes/${name} state ${state}`);
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
      await rm(dir, { recursive: true, force: true });
    },
    stopSync,
  };
}
