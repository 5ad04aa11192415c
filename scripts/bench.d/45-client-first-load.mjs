// The sign-in screen needs the scripts index.html loads (its module entry and the module
// preloads); everything else is fetched later by a dynamic import. Sizes are gzip at level 9,
// as a static server or CDN would send them.
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const BUDGET_KB = 150;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const dist = process.env.MURMIKA_CLIENT_DIST ?? path.join(root, 'client', 'dist');

const html = readFileSync(path.join(dist, 'index.html'), 'utf8');
const initial = new Set(
  [...html.matchAll(/<(?:script[^>]*\bsrc|link[^>]*rel="modulepreload"[^>]*\bhref)="\.?\/?([^"]+\.js)"/g)].map((match) => match[1]),
);
const kb = (bytes) => bytes / 1024;
const sizeOf = (file) => {
  const bytes = readFileSync(path.join(dist, file));
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
};

let initialGzip = 0;
let initialRaw = 0;
for (const file of initial) {
  const size = sizeOf(file);
  initialGzip += size.gzip;
  initialRaw += size.raw;
}
const later = readdirSync(path.join(dist, 'assets'))
  .filter((name) => name.endsWith('.js') && !initial.has(`assets/${name}`))
  .map((name) => ({ name, ...sizeOf(`assets/${name}`) }))
  .sort((a, b) => b.gzip - a.gzip);
const laterGzip = later.reduce((sum, chunk) => sum + chunk.gzip, 0);

console.log(
  `sign-in JavaScript: ${kb(initialGzip).toFixed(1)} KB gzip (${kb(initialRaw).toFixed(0)} KB raw, ${initial.size} files); budget ${BUDGET_KB} KB: ${(initialGzip / 1024 / BUDGET_KB).toFixed(2)}x, ${initialGzip <= BUDGET_KB * 1024 ? 'met' : 'MISSED'}`,
);
console.log(
  `loaded later: ${later.length} chunks, ${kb(laterGzip).toFixed(1)} KB gzip (${later.map((chunk) => `${chunk.name.replace(/-[\w-]{8}\.js$/, '')} ${kb(chunk.gzip).toFixed(1)}`).join(', ')})`,
);
