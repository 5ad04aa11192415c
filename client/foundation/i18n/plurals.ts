// Plural forms: an entry may have `key_one`, `key_other` (and the other categories of the
// language's plural rules) beside `key`; the form is picked by the {count} parameter. English
// needs them, Turkish does not ("1 üye", "2 üye").
import { formattingLocale, type Language } from './language';
import type { TranslationParams } from './template';

const rulesByLocale = new Map<string, Intl.PluralRules>();

function rulesFor(language: Language): Intl.PluralRules {
  const locale = formattingLocale(language);
  let rules = rulesByLocale.get(locale);
  if (!rules) {
    rules = new Intl.PluralRules(locale);
    rulesByLocale.set(locale, rules);
  }
  return rules;
}

/**
 * The plural category for the parameters' {count}, or null when it is not a number. A missing
 * count reads as 0, as its placeholder does.
 */
export function pluralCategory(language: Language, params: TranslationParams | undefined): Intl.LDMLPluralRule | null {
  const count = params?.count;
  const value = count === undefined || count === null || count === '' ? 0 : Number(count);
  return Number.isFinite(value) ? rulesFor(language).select(value) : null;
}

/** The key of a plural form. */
export function pluralKey(key: string, category: Intl.LDMLPluralRule): string {
  return `${key}_${category}`;
}

/** Whether `key` names a plural form, and of which base key. */
export function pluralBase(key: string): string | null {
  const match = /^(.+)_(zero|one|two|few|many|other)$/.exec(key);
  return match ? match[1] : null;
}
