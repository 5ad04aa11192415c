// `make run-cluster`: the service as several nodes behind a load balancer, for trying it as an
// operator would (e2e/lib/cluster.mjs: PostgreSQL, Redis, SeaweedFS, HAProxy and two nodes on loopback).
// The client is served through the balancer; Ctrl-C stops and removes everything.

import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startCluster } from '../e2e/lib/cluster.mjs';
import { mediaServerBinary } from '../e2e/lib/media.mjs';
import { objectStoreMissing } from '../e2e/lib/objects.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const listen = process.env.MURMIKA_CLUSTER_LISTEN ?? '127.0.0.1:8790';
const [host, portText] = [listen.slice(0, listen.lastIndexOf(':')), listen.slice(listen.lastIndexOf(':') + 1)];
if (host !== '127.0.0.1' || !/^\d+$/.test(portText)) {
  console.error(`cluster: MURMIKA_CLUSTER_LISTEN must be 127.0.0.1:PORT (loopback only), not ${listen}`);
  process.exit(2);
}
const nodes = Number(process.env.MURMIKA_CLUSTER_NODES ?? 2);
const clientDist = path.join(repo, 'client', 'dist');
// Stored files in one bucket of a private SeaweedFS (scripts/setup builds it), or with
// MURMIKA_CLUSTER_OBJECTS=folder in one shared folder.
const objects = process.env.MURMIKA_CLUSTER_OBJECTS ?? (objectStoreMissing() ? 'folder' : 's3');
if (!['s3', 'folder'].includes(objects)) {
  console.error(`cluster: MURMIKA_CLUSTER_OBJECTS must be s3 or folder, not ${objects}`);
  process.exit(2);
}
// Voice needs the media server `scripts/setup` builds; without it the cluster runs without voice.
const voice = existsSync(mediaServerBinary);

console.log(
  `cluster: starting PostgreSQL, Redis, ${objects === 's3' ? 'SeaweedFS, ' : ''}HAProxy and`,
  nodes,
  'service nodes...',
);
const cluster = await startCluster({
  nodes,
  demo: true,
  staticDir: existsSync(clientDist) ? clientDist : undefined,
  balancerPort: Number(portText),
  objects,
  voice,
});
let stopping = false;
const stop = async (code) => {
  if (stopping) return;
  stopping = true;
  console.log('\ncluster: stopping everything...');
  await cluster.stop();
  process.exit(code);
};
process.on('SIGINT', () => stop(130));
process.on('SIGTERM', () => stop(143));
process.on('exit', () => {
  if (!stopping) cluster.stopSync();
});

const demoLines = cluster.nodes[0].service
  .output()
  .split('\n')
  .filter((line) => /^(demo community ready| {2}\S+ \/ )/.test(line));
for (const line of demoLines) console.log(line);
for (const node of cluster.nodes) {
  console.log(`cluster: ${node.id} at ${node.origin}${node.mediaUrl ? `, voice through ${node.mediaUrl}` : ''}`);
}
if (!voice) console.log(`cluster: no media server at ${mediaServerBinary}: voice is off`);
console.log(
  cluster.objectStore
    ? `cluster: stored files in the bucket ${cluster.objectStore.bucket} at ${cluster.objectStore.endpoint} (SeaweedFS)`
    : `cluster: stored files in ${path.join(cluster.dir, 'objects')}`,
);
console.log(`cluster: open the client through the balancer: ${cluster.origin}/  (Ctrl-C stops)`);

// A node that dies is reported; the balancer keeps serving from the others.
for (const node of cluster.nodes) {
  const watch = setInterval(() => {
    try {
      process.kill(node.service.pid, 0);
    } catch {
      clearInterval(watch);
      if (!stopping) console.log(`cluster: ${node.id} stopped; the others go on`);
    }
  }, 1000);
}
