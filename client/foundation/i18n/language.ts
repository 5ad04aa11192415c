// Which language the interface speaks: the user's preference, or the platform's language when the
// preference is "system". Turkish is the home language, so anything that is not English reads Turkish.

export type Language = 'en' | 'tr';
export type LocalePreference = 'system' | Language;

export const LANGUAGES: readonly Language[] = ['en', 'tr'];
export const LOCALE_PREFERENCES: readonly LocalePreference[] = ['system', 'tr', 'en'];

export function detectLanguage(platformLanguage: string | null | undefined): Language {
  const tag = (platformLanguage ?? '').trim().toLowerCase();
  return tag.startsWith('en') ? 'en' : 'tr';
}

export function resolveLocale(preference: LocalePreference, platformLanguage: string | null | undefined): Language {
  return preference === 'system' ? detectLanguage(platformLanguage) : preference;
}

export function formattingLocale(language: Language): 'tr-TR' | 'en-US' {
  return language === 'tr' ? 'tr-TR' : 'en-US';
}

export function isLocalePreference(value: unknown): value is LocalePreference {
  return value === 'system' || value === 'en' || value === 'tr';
}

/** The platform's preferred language tag, or undefined outside a browser. */
export function platformLanguage(): string | undefined {
  if (typeof navigator === 'undefined') return undefined;
  return navigator.languages?.[0] ?? navigator.language;
}

/** Calls `listener` whenever the platform reports a change of the preferred language. */
export function subscribePlatformLanguage(listener: () => void): () => void {
  if (typeof window === 'undefined') return () => {};
  window.addEventListener('languagechange', listener);
  return () => window.removeEventListener('languagechange', listener);
}
