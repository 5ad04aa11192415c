// Several service nodes on one database and one Redis backplane, as a cluster runs them: each
// its own data directory and port, all with the same signing keys (so tokens and negotiations
// made on one are good on the others).

import { randomBytes } from 'node:crypto';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { startService } from './service.mjs';

// The keys the service keeps in its data directory's secrets/ (auth/secret_key.cpp).
const keyFiles = ['access-token.key', 'upload-signing.key', 'hub-negotiate.key'];

/**
 * @param {{ count?: number, database: string, backplane: string, options?: object }} settings
 *   database: a URL from postgres.mjs; backplane: a URL from redis.mjs; options: passed to
 *   every startService.
 * @returns {Promise<{ nodes: Awaited<ReturnType<typeof startService>>[], stop: () => Promise<void> }>}
 */
export async function startNodes({ count = 2, database, backplane, options = {} }) {
  const keys = keyFiles.map((name) => [name, randomBytes(32)]);
  const dirs = [];
  for (let i = 0; i < count; i += 1) {
    const dir = await mkdtemp(path.join(tmpdir(), `murmika-node${i}-`));
    await mkdir(path.join(dir, 'secrets'), { mode: 0o700 });
    for (const [name, key] of keys) await writeFile(path.join(dir, 'secrets', name), key, { mode: 0o600 });
    dirs.push(dir);
  }
  // One after another: the first applies the database's migrations.
  const nodes = [];
  try {
    for (const dir of dirs) nodes.push(await startService({ ...options, dataDir: dir, database, backplane }));
  } catch (error) {
    await Promise.all(nodes.map((node) => node.stop()));
    await Promise.all(dirs.map((dir) => rm(dir, { recursive: true, force: true })));
    throw error;
  }
  return {
    nodes,
    async stop() {
      await Promise.all(nodes.map((node) => node.stop()));
      await Promise.all(dirs.map((dir) => rm(dir, { recursive: true, force: true })));
    },
  };
}
