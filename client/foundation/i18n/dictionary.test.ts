import { describe, expect, it } from 'vitest';
import en from './locales/en.json';
import tr from './locales/tr.json';

const tables = { en, tr } as Record<'en' | 'tr', Record<string, unknown>>;

function placeholders(text: string): string[] {
  return [...new Set([...text.matchAll(/\{([A-Za-z0-9_]+)[}?]/g)].map((match) => match[1]))].sort();
}

/** Braces must pair up, or a placeholder would show raw to the user. */
function bracesBalanced(text: string): boolean {
  let depth = 0;
  for (const char of text) {
    if (char === '{') depth += 1;
    if (char === '}') depth -= 1;
    if (depth < 0) return false;
  }
  return depth === 0;
}

describe('dictionary tables', () => {
  it('hold exactly the same keys', () => {
    const missingInTurkish = Object.keys(en).filter((key) => !(key in tr));
    const missingInEnglish = Object.keys(tr).filter((key) => !(key in en));
    expect({ missingInTurkish, missingInEnglish }).toEqual({ missingInTurkish: [], missingInEnglish: [] });
  });

  it('hold the whole key set', () => {
    expect(Object.keys(en)).toHaveLength(1362);
  });

  it.each(['en', 'tr'] as const)('%s holds non-empty text for every key with well-formed placeholders', (language) => {
    const faulty = Object.entries(tables[language]).filter(
      ([, text]) => typeof text !== 'string' || text.trim() === '' || !bracesBalanced(text),
    );
    expect(faulty).toEqual([]);
  });

  it('uses the same placeholders in both languages', () => {
    const mismatched = Object.keys(en).filter(
      (key) => placeholders(en[key as keyof typeof en]).join() !== placeholders(tr[key as keyof typeof tr]).join(),
    );
    expect(mismatched).toEqual([]);
  });

  it('keys are dotted lower-camel paths', () => {
    const malformed = Object.keys(en).filter((key) => !/^[a-z][A-Za-z]*(\.[A-Za-z0-9_]+)+$/.test(key));
    expect(malformed).toEqual([]);
  });
});
