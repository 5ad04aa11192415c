import { describe, expect, it } from 'vitest';
import en from './locales/en.json';
import tr from './locales/tr.json';
import { pluralBase } from './plurals';

const tables = { en, tr } as Record<'en' | 'tr', Record<string, unknown>>;
const englishText = en as Record<string, string>;
/** The keys every text is looked up by; plural forms of them stand beside them in English only. */
const baseKeys = (table: object) => Object.keys(table).filter((key) => pluralBase(key) === null);
const pluralForms = Object.keys(en).filter((key) => pluralBase(key) !== null);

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
    const missingInTurkish = baseKeys(en).filter((key) => !(key in tr));
    const missingInEnglish = Object.keys(tr).filter((key) => !(key in en));
    expect({ missingInTurkish, missingInEnglish }).toEqual({ missingInTurkish: [], missingInEnglish: [] });
  });

  it('hold the whole key set', () => {
    expect(baseKeys(en)).toHaveLength(1391);
  });

  it('give English plural forms in pairs beside their key, with its placeholders; Turkish needs none', () => {
    const faulty = pluralForms.filter((form) => {
      const base = pluralBase(form) ?? '';
      const pair = [`${base}_one`, `${base}_other`];
      return (
        !(base in en) ||
        !pair.every((key) => key in en) ||
        placeholders(englishText[form]).join() !== placeholders(englishText[base]).join() ||
        !englishText[form].includes('{count}')
      );
    });
    expect(pluralForms.length).toBeGreaterThan(0);
    expect(faulty).toEqual([]);
    expect(Object.keys(tr).filter((key) => pluralBase(key) !== null)).toEqual([]);
  });

  it.each(['en', 'tr'] as const)('%s holds non-empty text for every key with well-formed placeholders', (language) => {
    const faulty = Object.entries(tables[language]).filter(
      ([, text]) => typeof text !== 'string' || text.trim() === '' || !bracesBalanced(text),
    );
    expect(faulty).toEqual([]);
  });

  it('uses the same placeholders in both languages', () => {
    const mismatched = baseKeys(en).filter(
      (key) => placeholders(en[key as keyof typeof en]).join() !== placeholders(tr[key as keyof typeof tr]).join(),
    );
    expect(mismatched).toEqual([]);
  });

  it('keys are dotted lower-camel paths', () => {
    const malformed = Object.keys(en).filter((key) => !/^[a-z][A-Za-z]*(\.[A-Za-z0-9_]+)+$/.test(key));
    expect(malformed).toEqual([]);
  });
});
