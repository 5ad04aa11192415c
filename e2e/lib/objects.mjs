// A SeaweedFS S3 gateway of a test's own: `weed server -s3` with every port on a free loopback
// port, its data in a temporary directory, one bucket made at start and credentials of its own
// made fresh for the run (handed to the service through the environment, never its arguments).
// stop() ends the server and removes everything.

import { spawn } from 'node:child_process';
import { createHash, createHmac, randomBytes } from 'node:crypto';
import { existsSync, rmSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { freeTcpPort } from './media.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const weedBinary = process.env.MURMIKA_WEED_BINARY ?? path.join(repoRoot, 'build', 'tools', 'weed');

/** Why a private object store cannot run here, or null when it can. */
export function objectStoreMissing() {
  return existsSync(weedBinary) ? null : `SeaweedFS is not built (${weedBinary}); run scripts/setup`;
}

async function waitForS3(endpoint, child, log, deadline) {
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`SeaweedFS ended early:\n${log()}`);
    try {
      // Unsigned: any answer from the gateway (403 here) means it is up; the bucket then exists
      // once the filer has made it.
      const answer = await fetch(`${endpoint}/`, { signal: AbortSignal.timeout(1000) });
      if (answer.status > 0 && answer.status !== 503) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`SeaweedFS did not start:\n${log()}`);
}

/** SigV4's signature of `text` with the key derived from `secretKey` for that day and region. */
export function sigV4Signature(secretKey, day, region, text) {
  let key = createHmac('sha256', `AWS4${secretKey}`).update(day).digest();
  for (const part of [region, 's3', 'aws4_request']) key = createHmac('sha256', key).update(part).digest();
  return createHmac('sha256', key).update(text).digest('hex');
}

// A request signed with SigV4 in its Authorization header (the store's own keys, region
// us-east-1), with extra headers (lower-case names) signed too: for the helper's bucket set-up
// and for tests that act as another node would, never for what the service is tested on.
function signedRequest(endpoint, method, objectPath, { accessKey, secretKey }, body = '', extra = {}) {
  const host = new URL(endpoint).host;
  const stamp = new Date()
    .toISOString()
    .replace(/[-:]/g, '')
    .replace(/\.\d+Z$/, 'Z');
  const day = stamp.slice(0, 8);
  const payload = createHash('sha256').update(body).digest('hex');
  const headers = { ...extra, host, 'x-amz-content-sha256': payload, 'x-amz-date': stamp };
  const names = Object.keys(headers).sort();
  const canonical = [
    method,
    objectPath,
    '',
    ...names.map((name) => `${name}:${headers[name]}`),
    '',
    names.join(';'),
    payload,
  ].join('\n');
  const scope = `${day}/us-east-1/s3/aws4_request`;
  const toSign = ['AWS4-HMAC-SHA256', stamp, scope, createHash('sha256').update(canonical).digest('hex')].join('\n');
  const signature = sigV4Signature(secretKey, day, 'us-east-1', toSign);
  return fetch(`${endpoint}${objectPath}`, {
    method,
    body: body === '' ? undefined : body,
    headers: {
      ...headers,
      authorization: `AWS4-HMAC-SHA256 Credential=${accessKey}/${scope},SignedHeaders=${names.join(';')},Signature=${signature}`,
    },
    signal: AbortSignal.timeout(30000),
  });
}

// A fresh store makes its bucket's first volumes on the first write, which takes seconds: the
// bucket is made and written to once here, before the tests' first request.
async function warmUp(endpoint, bucket, keys, deadline) {
  let last = '';
  while (Date.now() < deadline) {
    try {
      await signedRequest(endpoint, 'PUT', `/${bucket}`, keys);
      const answer = await signedRequest(endpoint, 'PUT', `/${bucket}/warm-up`, keys, 'warm');
      if (answer.ok) {
        await signedRequest(endpoint, 'DELETE', `/${bucket}/warm-up`, keys);
        return;
      }
      last = `${answer.status} ${await answer.text()}`;
    } catch (error) {
      last = String(error);
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`SeaweedFS took no first write: ${last}`);
}

/**
 * @returns {Promise<{ endpoint: string, bucket: string, url: string,
 *   env: Record<string, string>, log: () => string,
 *   request: (method: string, objectPath: string, body?: string, headers?: object) => Promise<Response>,
 *   stop: () => Promise<void>, stopSync: () => void }>}
 */
export async function startObjectStore({ bucket = 'murmika-files' } = {}) {
  const missing = objectStoreMissing();
  if (missing) throw new Error(missing);
  const dir = await mkdtemp(path.join(tmpdir(), 'murmika-s3-'));
  const accessKey = `test${randomBytes(8).toString('hex')}`;
  const secretKey = randomBytes(24).toString('base64url');
  const config = path.join(dir, 's3.json');
  await writeFile(
    config,
    JSON.stringify({
      identities: [
        { name: 'murmika', credentials: [{ accessKey, secretKey }], actions: ['Admin', 'Read', 'Write', 'List'] },
      ],
    }),
    { mode: 0o600 },
  );
  const ports = {};
  for (const name of ['master', 'masterGrpc', 'volume', 'volumeGrpc', 'filer', 'filerGrpc', 's3', 's3Grpc']) {
    ports[name] = await freeTcpPort();
  }
  const args = [
    'server',
    `-dir=${dir}`,
    '-ip=127.0.0.1',
    '-ip.bind=127.0.0.1',
    `-master.port=${ports.master}`,
    `-master.port.grpc=${ports.masterGrpc}`,
    '-master.volumeSizeLimitMB=64',
    `-volume.port=${ports.volume}`,
    `-volume.port.grpc=${ports.volumeGrpc}`,
    '-volume.max=4',
    '-volume.preStopSeconds=0',
    `-filer.port=${ports.filer}`,
    `-filer.port.grpc=${ports.filerGrpc}`,
    '-s3',
    `-s3.port=${ports.s3}`,
    `-s3.port.grpc=${ports.s3Grpc}`,
    '-s3.port.iceberg=0',
    '-s3.port.lance=0',
    `-s3.config=${config}`,
  ];
  const child = spawn(weedBinary, args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const keep = (chunk) => {
    output = (output + chunk.toString()).slice(-20000);
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const endpoint = `http://127.0.0.1:${ports.s3}`;
  // A test process that ends without its after hooks still takes the store with it.
  const stopSync = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    rmSync(dir, { recursive: true, force: true });
  };
  process.once('exit', stopSync);
  const stop = async () => {
    process.off('exit', stopSync);
    if (child.exitCode === null) {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
      await ended;
      clearTimeout(timer);
    }
    await rm(dir, { recursive: true, force: true });
  };
  try {
    await waitForS3(endpoint, child, () => output, Date.now() + 60000);
    await warmUp(endpoint, bucket, { accessKey, secretKey }, Date.now() + 60000);
  } catch (error) {
    await stop();
    throw error;
  }
  return {
    endpoint,
    bucket,
    url: `s3://${bucket}?endpoint=${endpoint}&region=us-east-1`,
    env: { MURMIKA_S3_ACCESS_KEY: accessKey, MURMIKA_S3_SECRET_KEY: secretKey },
    log: () => output,
    /** For exit handlers, which cannot wait. */
    stopSync,
    /** A signed request of the store's owner: (method, '/bucket/key', body, headers). */
    request: (method, objectPath, body = '', headers = {}) =>
      signedRequest(endpoint, method, objectPath, { accessKey, secretKey }, body, headers),
    stop,
  };
}

/**
 * A loopback relay in front of a store that can be told to stall: while stalled, it takes new
 * connections and never answers them, as a store that hangs does. Use it where the store would
 * go (`startService({ objects: relay })`).
 * @param {{ endpoint: string, bucket: string, env: Record<string, string> }} store
 * @returns {Promise<{ url: string, env: Record<string, string>, stall: () => void,
 *   resume: () => void, stalledConnection: () => Promise<void>, stop: () => Promise<void> }>}
 */
export async function startStallingRelay(store) {
  const target = new URL(store.endpoint);
  const sockets = new Set();
  let stalled = false;
  let onStalled = () => {};
  const server = net.createServer((client) => {
    sockets.add(client);
    client.on('close', () => sockets.delete(client));
    client.on('error', () => {});
    if (stalled) {
      client.on('data', () => {});
      onStalled();
      return;
    }
    const upstream = net.connect(Number(target.port), target.hostname);
    sockets.add(upstream);
    upstream.on('close', () => sockets.delete(upstream));
    upstream.on('error', () => client.destroy());
    client.on('close', () => upstream.destroy());
    client.pipe(upstream).pipe(client);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const endpoint = `http://127.0.0.1:${server.address().port}`;
  return {
    url: `s3://${store.bucket}?endpoint=${endpoint}&region=us-east-1`,
    env: store.env,
    stall: () => {
      stalled = true;
    },
    resume: () => {
      stalled = false;
    },
    /** Resolves when the next connection arrives while stalled. */
    stalledConnection: () =>
      new Promise((resolve) => {
        onStalled = resolve;
      }),
    stop: async () => {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
