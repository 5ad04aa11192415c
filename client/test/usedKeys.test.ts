// Every key the client source names must exist, or the user would see the raw key.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { PERMISSION_NAMES, permissionDescriptionKey, permissionLabelKey } from '../account/records/permissions';
import { PRESENCE_STATUSES } from '../account/records/presence';
import en from '../foundation/i18n/locales/en.json';
import { hasTranslation } from '../foundation/i18n/translate';

const CLIENT_ROOT = resolve(__dirname, '..');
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
 * constant tables. Keys built in template literals are checked by their fixed start instead.
 */
function keyLiterals(source: string): string[] {
  const literals = source.matchAll(/(['"`])([a-z][A-Za-z]*(?:\.[A-Za-z0-9_]+)+)\1/g);
  return [...literals].map((match) => match[2]).filter((literal) => AREAS.has(literal.split('.')[0]));
}

/** The fixed start of keys built at run time, e.g. "login.hero.feature." of a template that adds the feature name. */
function keyPrefixes(source: string): string[] {
  const templates = source.matchAll(/`([a-z][A-Za-z]*(?:\.[A-Za-z0-9_]+)*\.)\$\{/g);
  return [...templates].map((match) => match[1]).filter((prefix) => AREAS.has(prefix.split('.')[0]));
}

function collect(find: (source: string) => string[]): Map<string, string[]> {
  const found = new Map<string, string[]>();
  for (const file of sourceFiles(CLIENT_ROOT)) {
    for (const item of find(readFileSync(file, 'utf8'))) {
      found.set(item, [...(found.get(item) ?? []), relative(CLIENT_ROOT, file)]);
    }
  }
  return found;
}

function describeMissing(found: Map<string, string[]>, exists: (item: string) => boolean): string[] {
  return [...found].filter(([item]) => !exists(item)).map(([item, files]) => `${item} (${files.join(', ')})`);
}

const hasKeyStartingWith = (prefix: string) => Object.keys(en).some((key) => key.startsWith(prefix));

describe('keys used by the client', () => {
  it('finds the keys in literal calls and tables', () => {
    const sample = `t('chat.sendFailed'); translate(language, "common.save"); errorMessage(e, 'app.handoff.failed');
      const path = 'murmika.voice.resume'; const dynamic = \`errors.api.\${code}\`; const file = 'a.png';
      const url = \`\${origin}/api\`; const other = \`murmika.\${name}\`;`;
    expect(keyLiterals(sample)).toEqual(['chat.sendFailed', 'common.save', 'app.handoff.failed']);
    expect(keyPrefixes(sample)).toEqual(['errors.api.']);
  });

  it('exist in the dictionary', () => {
    expect(sourceFiles(CLIENT_ROOT)).toContain(join(CLIENT_ROOT, 'foundation', 'i18n', 'translate.ts'));
    expect(describeMissing(collect(keyLiterals), hasTranslation)).toEqual([]);
  });

  it('build run-time keys from prefixes the dictionary has', () => {
    expect(describeMissing(collect(keyPrefixes), hasKeyStartingWith)).toEqual([]);
  });

  it('include the texts built from prefixes', () => {
    const built = [
      ...PERMISSION_NAMES.flatMap((name) => [permissionLabelKey(name), permissionDescriptionKey(name)]),
      ...PRESENCE_STATUSES.map((status) => `presence.${status}`),
      ...['auth', 'invites', 'messages', 'voice', 'moderation'].map((group) => `errors.api.${group}.`),
    ];
    const missing = built.filter((key) => (key.endsWith('.') ? !hasKeyStartingWith(key) : !hasTranslation(key)));
    expect(missing).toEqual([]);
  });
});
