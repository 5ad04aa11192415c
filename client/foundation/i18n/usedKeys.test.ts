// Every key the client source names must exist, or the user would see the raw key.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { PERMISSION_NAMES, permissionDescriptionKey, permissionLabelKey } from '../../account/records/permissions';
import { PRESENCE_STATUSES } from '../../account/records/presence';
import en from './locales/en.json';
import { hasTranslation } from './translate';

const CLIENT_ROOT = resolve(__dirname, '../..');
const SKIPPED_FOLDERS = new Set(['node_modules', 'dist', 'public']);
const AREAS = new Set(Object.keys(en).map((key) => key.split('.')[0]));

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return SKIPPED_FOLDERS.has(entry.name) ? [] : sourceFiles(path);
    // Tests name missing keys on purpose.
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/**
 * String literals that read as dictionary keys: a dotted path whose first segment is a dictionary
 * area. This catches keys handed to `t`, `translate` and `errorMessage` as well as keys kept in
 * constant tables. Template literals with substitutions are dynamic and skipped.
 */
function keyLiterals(source: string): string[] {
  const literals = source.matchAll(/(['"`])([a-z][A-Za-z]*(?:\.[A-Za-z0-9_]+)+)\1/g);
  return [...literals].map((match) => match[2]).filter((literal) => AREAS.has(literal.split('.')[0]));
}

function usedKeys(): Map<string, string[]> {
  const used = new Map<string, string[]>();
  for (const file of sourceFiles(CLIENT_ROOT)) {
    for (const key of keyLiterals(readFileSync(file, 'utf8'))) {
      used.set(key, [...(used.get(key) ?? []), relative(CLIENT_ROOT, file)]);
    }
  }
  return used;
}

describe('keys used by the client', () => {
  it('finds the keys in literal calls and tables', () => {
    const sample = `t('chat.sendFailed'); translate(language, "common.save"); errorMessage(e, 'app.handoff.failed');
      const path = 'murmika.voice.resume'; const dynamic = \`errors.api.\${code}\`; const file = 'a.png';`;
    expect(keyLiterals(sample)).toEqual(['chat.sendFailed', 'common.save', 'app.handoff.failed']);
  });

  it('exist in the dictionary', () => {
    expect(sourceFiles(CLIENT_ROOT)).toContain(join(CLIENT_ROOT, 'foundation', 'i18n', 'translate.ts'));
    const missing = [...usedKeys()].filter(([key]) => !hasTranslation(key)).map(([key, files]) => `${key} (${files.join(', ')})`);
    expect(missing).toEqual([]);
  });

  it('include the texts built from prefixes', () => {
    const built = [
      ...PERMISSION_NAMES.flatMap((name) => [permissionLabelKey(name), permissionDescriptionKey(name)]),
      ...PRESENCE_STATUSES.map((status) => `presence.${status}`),
      ...['auth', 'invites', 'messages', 'voice', 'moderation'].map((group) => `errors.api.${group}.`),
    ];
    const missing = built.filter((key) =>
      key.endsWith('.') ? !Object.keys(en).some((entry) => entry.startsWith(key)) : !hasTranslation(key),
    );
    expect(missing).toEqual([]);
  });
});
