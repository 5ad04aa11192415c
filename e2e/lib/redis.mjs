// A Redis server of a test's or benchmark's own: a free loopback port, a temporary directory,
// nothing saved to disk, run as the `redis` user when we are root. stop() removes everything;
// kill() ends it as a crash would and restart() brings it back on the same port.

import { spawn, spawnSync } from 'node:child_process';
import { existsSync, rmSync } from 'node:fs';
import { chown, mkdtemp, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { freePort } from './ports.mjs';

const serverBinary = '/usr/bin/redis-server';

/** Why a private server cannot run here, or null when it can. */
export function redisMissing() {
  return existsSync(serverBinary) ? null : `redis-server is not installed (${serverBinary})`;
}

/** Resolves once the server answers PING on `port`. */
async function answers(port, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const ok = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      socket.setTimeout(500, () => socket.destroy());
      socket.once('error', () => resolve(false));
      socket.once('close', () => resolve(false));
      socket.once('connect', () => socket.write('PING\r\n'));
      socket.once('data', (data) => {
        socket.destroy();
        resolve(String(data).startsWith('+PONG'));
      });
    });
    if (ok) return true;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  return false;
}

/**
 * One command to the server at `port`, answered as a number, a string, null or an array of
 * those (enough for PUBSUB NUMSUB, GET, KEYS in tests).
 */
export async function redisCommand(port, ...args) {
  const request = `*${args.length}\r\n${args.map((a) => `$${Buffer.byteLength(String(a))}\r\n${a}\r\n`).join('')}`;
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let buffer = '';
    socket.setTimeout(5000, () => socket.destroy(new Error('Redis did not answer')));
    socket.once('error', reject);
    socket.once('connect', () => socket.write(request));
    socket.on('data', (data) => {
      buffer += data;
      const parsed = parseReply(buffer, 0);
      if (parsed) {
        socket.destroy();
        if (parsed.value instanceof Error) reject(parsed.value);
        else resolve(parsed.value);
      }
    });
  });
}

function parseReply(text, at) {
  const end = text.indexOf('\r\n', at);
  if (end < 0) return null;
  const kind = text[at];
  const line = text.slice(at + 1, end);
  if (kind === '+') return { value: line, next: end + 2 };
  if (kind === '-') return { value: new Error(line), next: end + 2 };
  if (kind === ':') return { value: Number(line), next: end + 2 };
  if (kind === '$') {
    const length = Number(line);
    if (length < 0) return { value: null, next: end + 2 };
    if (text.length < end + 2 + length + 2) return null;
    return { value: text.slice(end + 2, end + 2 + length), next: end + 2 + length + 2 };
  }
  if (kind === '*') {
    const count = Number(line);
    const items = [];
    let next = end + 2;
    for (let i = 0; i < count; i += 1) {
      const item = parseReply(text, next);
      if (!item) return null;
      items.push(item.value);
      next = item.next;
    }
    return { value: items, next };
  }
  return { value: new Error(`unexpected reply ${kind}`), next: end + 2 };
}

/** @returns {Promise<{ port: number, url: string, kill: () => Promise<void>, restart: () => Promise<void>, stop: () => Promise<void>, stopSync: () => void }>} */
export async function startRedis() {
  const missing = redisMissing();
  if (missing) throw new Error(missing);
  const dir = await mkdtemp(path.join(tmpdir(), 'murmika-redis-'));
  const port = await freePort();
  const config = path.join(dir, 'redis.conf');
  await writeFile(
    config,
    `bind 127.0.0.1\nport ${port}\ndir ${dir}\nsave ""\nappendonly no\ndaemonize no\nlogfile ${path.join(dir, 'redis.log')}\n`,
  );
  let owner = {};
  if (process.getuid?.() === 0) {
    const id = (flag) => Number(spawnSync('id', [flag, 'redis'], { encoding: 'utf8' }).stdout.trim());
    owner = { uid: id('-u'), gid: id('-g') };
    await chown(dir, owner.uid, owner.gid);
    await chown(config, owner.uid, owner.gid);
  }
  let child = null;
  const launch = async () => {
    child = spawn(serverBinary, [config], { stdio: 'ignore', ...owner });
    if (!(await answers(port, 10000))) throw new Error(`redis-server did not start; see ${dir}/redis.log`);
  };
  const kill = async () => {
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGKILL');
    await exited;
  };
  await launch();
  const stopSync = () => {
    if (child && child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    rmSync(dir, { recursive: true, force: true });
  };
  process.once('exit', stopSync);
  return {
    port,
    url: `redis://127.0.0.1:${port}`,
    kill,
    async restart() {
      await kill();
      await launch();
    },
    async stop() {
      await kill();
      process.off('exit', stopSync);
      await rm(dir, { recursive: true, force: true });
    },
    // For exit handlers, which cannot wait.
    stopSync,
  };
}
