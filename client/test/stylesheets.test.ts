// A stylesheet that leaves a rule open still builds: the bundler reads everything after it as
// nested inside that rule, and the layout of the whole workspace falls apart. A merge that drops
// one closing brace is enough, so every stylesheet is checked here.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const SKIPPED = new Set(['node_modules', 'dist']);

function stylesheets(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (SKIPPED.has(entry.name)) return [];
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return stylesheets(full);
    return entry.name.endsWith('.css') ? [full] : [];
  });
}

/** Where the braces stop matching, or null; comments and strings are skipped. */
function unbalancedAt(text: string): string | null {
  const plain = text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'/g, '""');
  let depth = 0;
  for (const [index, char] of [...plain].entries()) {
    if (char === '{') depth += 1;
    if (char === '}') depth -= 1;
    if (depth < 0) return `an extra "}" near character ${index}`;
  }
  return depth === 0 ? null : `${depth} rule(s) left open`;
}

it('closes every rule it opens, in every stylesheet', () => {
  const files = stylesheets(root);
  expect(files.length).toBeGreaterThan(10);
  const broken = files
    .map((file) => [path.relative(root, file), unbalancedAt(readFileSync(file, 'utf8'))] as const)
    .filter(([, problem]) => problem !== null);
  expect(broken).toEqual([]);
});
