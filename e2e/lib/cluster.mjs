// Several service nodes as one community, the way an operator runs them: one private PostgreSQL
// database, one Redis for the backplane, a shared secrets directory, the stored files in a shared
// directory or one S3 bucket, and HAProxy in front; with `voice`, a media server node per service
// node, the media nodes sharing the same Redis and sending their webhooks through the balancer.
// Used by the cluster tests and by `make run-cluster`. stop() ends and removes everything.

import { spawnSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { balancerSourceAddress, startHaproxy } from './haproxy.mjs';
import { freeTcpPort, startMediaCluster } from './media.mjs';
import { startObjectStore } from './objects.mjs';
import { startPostgres } from './postgres.mjs';
import { startRedis } from './redis.mjs';
import { startService } from './service.mjs';

/**
 * @param {{ nodes?: number, demo?: boolean, staticDir?: string, balancerPort?: number,
 *           accessLog?: boolean, objects?: 'folder' | 's3', voice?: boolean }} [options]
 *   demo: the first node seeds the demo community (printed in its output);
 *   objects: where stored files live: one shared folder (default) or one bucket of a private
 *   SeaweedFS (objects.mjs);
 *   voice: media server nodes too; node i hands out (and asks) media node i;
 *   balancerPort: where HAProxy listens (0 or absent: a free port).
 * @returns {Promise<{ origin: string, dir: string,
 *   nodes: { id: string, origin: string, port: number, mediaUrl?: string,
 *            service: Awaited<ReturnType<typeof startService>>,
 *            kill: () => Promise<void>, restart: () => Promise<void> }[],
 *   balancer: Awaited<ReturnType<typeof startHaproxy>>, redis: Awaited<ReturnType<typeof startRedis>>,
 *   objectStore: Awaited<ReturnType<typeof startObjectStore>> | null,
 *   media?: Awaited<ReturnType<typeof startMediaCluster>>,
 *   stop: () => Promise<void>, stopSync: () => void }>}
 */
export async function startCluster({
  nodes: count = 2,
  demo = false,
  staticDir,
  balancerPort,
  accessLog = false,
  objects = 'folder',
  voice = false,
} = {}) {
  const dir = await mkdtemp(path.join(tmpdir(), 'murmika-cluster-'));
  const started = [];
  const cleanups = [];
  const stopAll = async () => {
    for (const node of started.reverse()) await node.service.stop().catch(() => undefined);
    for (const cleanup of cleanups.reverse()) await cleanup().catch(() => undefined);
    await rm(dir, { recursive: true, force: true });
  };
  try {
    const postgres = await startPostgres();
    cleanups.push(() => postgres.stop());
    const database = postgres.createDatabase();
    const redis = await startRedis();
    cleanups.push(() => redis.stop());
    const objectStore = objects === 's3' ? await startObjectStore() : null;
    if (objectStore) cleanups.push(() => objectStore.stop());
    const port = balancerPort || (await freeTcpPort());
    const origin = `http://127.0.0.1:${port}`;
    // Started before the service nodes, which are given their URLs; their webhooks wait for the
    // balancer.
    const media = voice
      ? await startMediaCluster({
          redisAddress: `127.0.0.1:${redis.port}`,
          webhookUrl: `${origin}/api/voice/media-events`,
          nodes: count,
        })
      : undefined;
    if (media) cleanups.push(() => media.stop());
    const livekitOf = (index) => media && { url: media.nodes[index].url, key: media.key, secret: media.secret };

    const nodeArgs = (id) => [
      '--node-id',
      id,
      '--secrets-dir',
      path.join(dir, 'secrets'),
      ...(objectStore ? [] : ['--objects-dir', path.join(dir, 'objects')]),
      '--trusted-proxy',
      balancerSourceAddress,
      '--public-origin',
      origin,
    ];
    const startNode = async (index, nodePort) => {
      const id = `node-${index + 1}`;
      const service = await startService({
        port: nodePort,
        dataDir: path.join(dir, id),
        database,
        staticDir,
        accessLog,
        objects: objectStore ?? undefined,
        demo: demo && index === 0,
        backplane: redis.url,
        livekit: livekitOf(index),
        args: nodeArgs(id),
      });
      return service;
    };
    for (let index = 0; index < count; index += 1) {
      // One at a time: the first creates the schema (and the demo community) the others find.
      const service = await startNode(index, 0);
      const nodePort = Number(new URL(service.origin).port);
      const node = {
        id: `node-${index + 1}`,
        origin: service.origin,
        port: nodePort,
        mediaUrl: media?.nodes[index].url,
        service,
        /** Ends the node as a crash would. */
        async kill() {
          await node.service.stop({ keepData: true, signal: 'SIGKILL' });
        },
        /** Starts the node again on its port, as a supervisor would after a crash. */
        async restart() {
          node.service = await startNode(index, nodePort);
        },
      };
      started.push(node);
    }
    const balancer = await startHaproxy({ port, servers: started.map(({ id, port: p }) => ({ name: id, port: p })) });
    cleanups.push(() => balancer.stop());
    const nodes = [...started];
    return {
      origin,
      dir,
      nodes,
      balancer,
      redis,
      objectStore,
      media,
      stop: stopAll,
      stopSync() {
        for (const pid of [...nodes.map((node) => node.service.pid), ...(media?.nodes ?? []).map((node) => node.pid)]) {
          try {
            process.kill(pid, 'SIGKILL');
          } catch {
            // already gone
          }
        }
        balancer.stopSync();
        objectStore?.stopSync();
        redis.stopSync();
        postgres.stopSync();
        spawnSync('rm', ['-rf', dir]);
      },
    };
  } catch (error) {
    await stopAll();
    throw error;
  }
}
