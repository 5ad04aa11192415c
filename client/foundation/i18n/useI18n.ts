// The view-side accessor: the current language and preference, a setter, and `t` bound to the
// language. Views re-render when the preference changes or the platform's language changes.
import { useCallback, useMemo, useSyncExternalStore } from 'react';
import { platformLanguage, resolveLocale, subscribePlatformLanguage, type Language, type LocalePreference } from './language';
import { getLocalePreference, setLocalePreference, subscribeLocalePreference } from './preference';
import type { TranslationParams } from './template';
import { translate } from './translate';

export interface I18n {
  language: Language;
  preference: LocalePreference;
  setPreference: (preference: LocalePreference) => void;
  t: (key: string, params?: TranslationParams) => string;
}

function subscribe(listener: () => void): () => void {
  const stopPreference = subscribeLocalePreference(listener);
  const stopPlatform = subscribePlatformLanguage(listener);
  return () => {
    stopPreference();
    stopPlatform();
  };
}

// Snapshots are plain strings so React compares them by value.
const preferenceSnapshot = (): LocalePreference => getLocalePreference();
const platformSnapshot = (): string => platformLanguage() ?? '';

export function useI18n(): I18n {
  const preference = useSyncExternalStore(subscribe, preferenceSnapshot, preferenceSnapshot);
  const platform = useSyncExternalStore(subscribe, platformSnapshot, platformSnapshot);
  const language = resolveLocale(preference, platform);
  const bound = useCallback(
    (key: string, params?: TranslationParams) => translate(language, key, params),
    [language],
  );
  return useMemo(
    () => ({ language, preference, setPreference: setLocalePreference, t: bound }),
    [language, preference, bound],
  );
}
