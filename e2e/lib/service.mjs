// Starts the local service for a test: a free loopback port, a temporary data directory, and a
// promise that resolves once the service prints its "listening on" line.

import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { sharedPostgres } from './postgres.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const serviceBinary =
  process.env.MURMIKA_SERVICE_BINARY ?? path.join(repoRoot, 'build', 'service', 'murmika-service');

const startTimeoutMs = 20000;
const databasesByDir = new Map();
/** The engine the tests' services run on: 'sqlite', or 'postgresql' (MURMIKA_E2E_DATABASE). */
export const testDatabase = process.env.MURMIKA_E2E_DATABASE === 'postgresql' ? 'postgresql' : 'sqlite';

/**
 * @param {{ demo?: boolean, staticDir?: string, publicOrigin?: string, dataDir?: string,
 *           port?: number, accessLog?: boolean, descriptorLimit?: number,
 *           allowPrivateLinkPreviews?: boolean,
 *           livekit?: { url: string, key: string, secret: string }, database?: string,
 *           backplane?: string, args?: string[], cpus?: string,
 *           objects?: { url: string, env: Record<string, string> } }} [options]
 *   dataDir: reuse a directory (it is then left in place on stop); port: 0 picks a free one;
 *   accessLog: one log line per request (off, as under `make run`);
 *   descriptorLimit: run the service with that many file descriptors at most;
 *   allowPrivateLinkPreviews: link previews may fetch loopback pages (test pages);
 *   livekit: the media server for voice rooms (see media.mjs);
 *   database: where the service keeps its data (default SQLite in dataDir), e.g. a URL from
 *   postgres.mjs; passed in the environment, as a password would be;
 *   backplane: the Redis URL that joins this node to the others (see redis.mjs, nodes.mjs);
 *   args: further command-line options (a node of a cluster: --node-id, --secrets-dir, ...).
 *   cpus: the cores the service may run on, as taskset takes them ('0-1'): a node the size of
 *   a fixed machine, for the benches.
 *   objects: an S3 store for the files (see objects.mjs): its URL and the keys' environment.
 * @returns {Promise<{ origin: string, dataDir: string, pid: number, output: () => string,
 *                     stop: (options?: { keepData?: boolean, signal?: string }) =>
 *                       Promise<{ code: number | null, signal: string | null }> }>}
 *   stop resolves with how the process ended (code 0 for a clean shutdown).
 */
export async function startService({
  demo = false,
  staticDir,
  publicOrigin,
  dataDir,
  port = 0,
  accessLog = false,
  descriptorLimit,
  livekit,
  allowPrivateLinkPreviews = false,
  database,
  backplane,
  args: extraArgs = [],
  objects,
  cpus,
} = {}) {
  const ownDir = !dataDir;
  const dir = dataDir ?? (await mkdtemp(path.join(tmpdir(), 'murmika-service-')));
  const args = ['--listen', `127.0.0.1:${port}`, '--data-dir', dir, ...extraArgs];
  if (demo) args.push('--demo');
  if (staticDir) args.push('--static', staticDir);
  if (publicOrigin) args.push('--public-origin', publicOrigin);
  if (accessLog) args.push('--access-log');
  if (allowPrivateLinkPreviews) args.push('--allow-private-link-previews');
  if (livekit)
    args.push('--livekit-url', livekit.url, '--livekit-key', livekit.key, '--livekit-secret', livekit.secret);
  if (objects) args.push('--objects', objects.url);

  // MURMIKA_E2E_DATABASE=postgresql runs every service of the tests on PostgreSQL, each data
  // directory with a fresh database of one private server (a restart finds its data again).
  let location = database;
  if (!location && testDatabase === 'postgresql') {
    if (!databasesByDir.has(dir)) databasesByDir.set(dir, (await sharedPostgres()).createDatabase());
    location = databasesByDir.get(dir);
  }
  const env = { ...process.env };
  if (location) env.MURMIKA_DATABASE_URL = location;
  if (backplane) env.MURMIKA_BACKPLANE_URL = backplane;
  if (objects) Object.assign(env, objects.env);
  // taskset and the shell both exec what they run, so the child's pid stays the service's.
  const command = cpus ? ['taskset', '-c', String(cpus), serviceBinary, ...args] : [serviceBinary, ...args];
  const child = descriptorLimit
    ? spawn('/bin/sh', ['-c', `ulimit -n ${Number(descriptorLimit)} && exec "$0" "$@"`, ...command], {
        stdio: ['ignore', 'pipe', 'pipe'],
        env,
      })
    : spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'], env });
  let stdout = '';
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });

  const origin = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`service did not start within ${startTimeoutMs} ms\n${stderr}`));
    }, startTimeoutMs);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const match = /listening on (http:\/\/\S+)/.exec(stdout);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`service exited with ${code} before listening\n${stderr}`));
    });
  });

  let stopped = false;
  return {
    origin,
    dataDir: dir,
    pid: child.pid,
    output: () => stdout + stderr,
    /** `signal: 'SIGKILL'` ends it as a crash would, without a clean shutdown. */
    async stop({ keepData = false, signal = 'SIGTERM' } = {}) {
      if (stopped) return { code: child.exitCode, signal: child.signalCode };
      stopped = true;
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill(signal);
        const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
        await exited;
        clearTimeout(timer);
      }
      if (ownDir && !keepData) await rm(dir, { recursive: true, force: true });
      return { code: child.exitCode, signal: child.signalCode };
    },
  };
}
