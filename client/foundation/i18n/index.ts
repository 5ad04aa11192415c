export {
  LANGUAGES,
  LOCALE_PREFERENCES,
  detectLanguage,
  formattingLocale,
  isLocalePreference,
  platformLanguage,
  resolveLocale,
  type Language,
  type LocalePreference,
} from './language';
export { currentLanguage, hasTranslation, t, translate } from './translate';
export { loadDictionary } from './dictionary';
export type { TranslationParams, TranslationValue } from './template';
export {
  connectLocalePreference,
  createMemoryPreferenceSource,
  getLocalePreference,
  setLocalePreference,
  type LocalePreferenceSource,
} from './preference';
export {
  compareText,
  formatDate,
  formatDateTime,
  formatNumber,
  formatRelativeTime,
  formatTime,
  toLocaleLower,
} from './formatting';
export { useI18n, type I18n } from './useI18n';
