// The two dictionary tables. Each is a flat JSON object from dotted key to text, kept as data so
// translators can edit it without touching code (see README.md). Each table is its own chunk:
// start-up loads the current language's only, and a language switch loads the other one.
import type { Language } from './language';

export type DictionaryTable = Readonly<Record<string, string>>;

/** The tables loaded so far. */
export const dictionaries: Partial<Record<Language, DictionaryTable>> = {};

/** The language whose table fills gaps in the other one. */
export const FALLBACK_LANGUAGE: Language = 'tr';

const loaders: Readonly<Record<Language, () => Promise<{ default: DictionaryTable }>>> = {
  en: () => import('./locales/en.json'),
  tr: () => import('./locales/tr.json'),
};

const pending = new Map<Language, Promise<void>>();
const listeners = new Set<() => void>();
/** Counts arrivals, so views can tell that a table came in. */
let loadedVersion = 0;

export function isDictionaryLoaded(language: Language): boolean {
  return dictionaries[language] !== undefined;
}

/** Loads a language's table once; a failed load may be tried again. */
export function loadDictionary(language: Language): Promise<void> {
  if (isDictionaryLoaded(language)) return Promise.resolve();
  const inFlight = pending.get(language);
  if (inFlight) return inFlight;
  const load = loaders[language]()
    .then((module) => {
      dictionaries[language] = module.default;
      loadedVersion += 1;
      listeners.forEach((listener) => listener());
    })
    .finally(() => pending.delete(language));
  pending.set(language, load);
  return load;
}

/** Hears each table's arrival. */
export function subscribeDictionaries(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function dictionariesVersion(): number {
  return loadedVersion;
}

/**
 * The table a lookup in `language` reads: its own, else the fallback's, else whichever is
 * loaded - while a switch is loading the new table, texts stay in the language shown so far.
 */
function tablesFor(language: Language): DictionaryTable[] {
  const order = [dictionaries[language], dictionaries[FALLBACK_LANGUAGE], ...Object.values(dictionaries)];
  return order.filter((table): table is DictionaryTable => table !== undefined);
}

export function lookupEntry(language: Language, key: string): string | undefined {
  const table = tablesFor(language).find((candidate) => Object.hasOwn(candidate, key));
  return table?.[key];
}

/**
 * The entry of `key`, in the form `formKey` when the table that holds `key` has that form: a
 * form never comes from another language's table than the text it stands for.
 */
export function lookupEntryForm(language: Language, key: string, formKey: string): string | undefined {
  const table = tablesFor(language).find((candidate) => Object.hasOwn(candidate, key));
  if (!table) return undefined;
  return Object.hasOwn(table, formKey) ? table[formKey] : table[key];
}

/** Whether a loaded table has an entry for `key`. */
export function hasEntry(key: string): boolean {
  return Object.values(dictionaries).some((table) => Object.hasOwn(table, key));
}
