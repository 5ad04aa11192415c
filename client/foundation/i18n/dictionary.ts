// The two dictionary tables. Each is a flat JSON object from dotted key to text, kept as data so
// translators can edit it without touching code (see README.md).
import en from './locales/en.json';
import tr from './locales/tr.json';
import type { Language } from './language';

export type DictionaryTable = Readonly<Record<string, string>>;

export const dictionaries: Readonly<Record<Language, DictionaryTable>> = { en, tr };

/** The language whose table fills gaps in the other one. */
export const FALLBACK_LANGUAGE: Language = 'tr';

export function lookupEntry(language: Language, key: string): string | undefined {
  const own = dictionaries[language];
  if (Object.hasOwn(own, key)) return own[key];
  const fallback = dictionaries[FALLBACK_LANGUAGE];
  return Object.hasOwn(fallback, key) ? fallback[key] : undefined;
}

/** Whether either table has an entry for `key`. */
export function hasEntry(key: string): boolean {
  return Object.hasOwn(dictionaries.en, key) || Object.hasOwn(dictionaries.tr, key);
}
