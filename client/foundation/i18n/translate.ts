// Dictionary lookup: the language's entry, else the Turkish entry, else the key itself, filled
// with parameters and with readable defaults for the ones a caller left out.
import { hasEntry, lookupEntry, lookupEntryForm } from './dictionary';
import { platformLanguage, resolveLocale, type Language } from './language';
import { pluralCategory, pluralKey } from './plurals';
import { getLocalePreference } from './preference';
import { fillTemplate, type TranslationParams } from './template';

/** Counters read as 0 when the caller has none to give. */
const ZERO_DEFAULT_PARAMS = new Set(['count', 'onlineCount', 'activeCount', 'days', 'hours', 'minutes']);

/** Percentage texts whose {value} reads as 0 when missing. */
const ZERO_DEFAULT_VALUE_KEYS = new Set([
  'app.updater.metaProgress',
  'settings.audio.inputGain',
  'settings.audio.outputGain',
]);

const HEADLINE_PREFIX = 'notifications.headline.';
const SOMEONE_KEY = 'notifications.actor.someone';

function missingParameter(language: Language, key: string) {
  return (name: string): string => {
    if (ZERO_DEFAULT_PARAMS.has(name)) return '0';
    if (name === 'value' && ZERO_DEFAULT_VALUE_KEYS.has(key)) return '0';
    if (name === 'actor' && key.startsWith(HEADLINE_PREFIX)) return translate(language, SOMEONE_KEY);
    return '';
  };
}

export function translate(language: Language, key: string, params?: TranslationParams): string {
  const category = pluralCategory(language, params);
  const entry =
    category === null ? lookupEntry(language, key) : lookupEntryForm(language, key, pluralKey(key, category));
  if (entry === undefined) return key;
  return fillTemplate(entry, params, missingParameter(language, key));
}

/** The language the interface speaks right now. */
export function currentLanguage(): Language {
  return resolveLocale(getLocalePreference(), platformLanguage());
}

/** Translates for code outside views, in the language current at the moment of the call. */
export function t(key: string, params?: TranslationParams): string {
  return translate(currentLanguage(), key, params);
}

/** Whether the dictionary has `key` in either language. */
export function hasTranslation(key: string): boolean {
  return hasEntry(key);
}
