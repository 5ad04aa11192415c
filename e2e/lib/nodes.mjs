// Several service nodes on one database and one Redis backplane, as a cluster runs them: each
// its own data directory and port, all with one secrets directory (--secrets-dir), so tokens
// and negotiations made on one are good on the others. Without the balancer: see cluster.mjs.

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { startService } from './service.mjs';

/**
 * @param {{ count?: number, database: string, backplane: string, options?: object }} settings
 *   database: a URL from postgres.mjs; backplane: a URL from redis.mjs; options: passed to
 *   every startService.
 * @returns {Promise<{ nodes: Awaited<ReturnType<typeof startService>>[], secretsDir: string,
 *                     stop: () => Promise<void> }>}
 */
export async function startNodes({ count = 2, database, backplane, options = {} }) {
  const secrets = await mkdtemp(path.join(tmpdir(), 'murmika-secrets-'));
  const args = [...(options.args ?? []), '--secrets-dir', secrets];
  // One after another: the first applies the database's migrations (and makes the keys).
  const nodes = [];
  const removeAll = async () => {
    await Promise.all(nodes.map((node) => node.stop()));
    await rm(secrets, { recursive: true, force: true });
  };
  try {
    for (let i = 0; i < count; i += 1) {
      nodes.push(await startService({ ...options, args, database, backplane }));
    }
  } catch (error) {
    await removeAll();
    throw error;
  }
  return { nodes, secretsDir: secrets, stop: removeAll };
}
