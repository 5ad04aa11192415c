// The view-side accessor: the current language and preference, a setter, and `t` bound to the
// language. Views re-render when the preference changes, the platform's language changes or a
// language's table arrives.
import { useCallback, useEffect, useMemo, useSyncExternalStore } from 'react';
import { dictionariesVersion, isDictionaryLoaded, loadDictionary, subscribeDictionaries } from './dictionary';
import {
  platformLanguage,
  resolveLocale,
  subscribePlatformLanguage,
  type Language,
  type LocalePreference,
} from './language';
import { getLocalePreference, setLocalePreference, subscribeLocalePreference } from './preference';
import type { TranslationParams } from './template';
import { translate } from './translate';

export interface I18n {
  language: Language;
  preference: LocalePreference;
  setPreference: (preference: LocalePreference) => void;
  t: (key: string, params?: TranslationParams) => string;
}

// Every row of a message window asks for the language, and a live burst mounts a window of rows
// each frame: the sources are watched once for all views (not three window listeners per view),
// and the platform's language is read when it changes rather than on every render.
const views = new Set<() => void>();
let stopWatching: (() => void) | null = null;
let platform = '';

function readPlatform(): void {
  platform = platformLanguage() ?? '';
}

function changed(): void {
  readPlatform();
  views.forEach((listener) => listener());
}

function subscribe(listener: () => void): () => void {
  views.add(listener);
  if (stopWatching === null) {
    readPlatform();
    const stopPreference = subscribeLocalePreference(changed);
    const stopPlatform = subscribePlatformLanguage(changed);
    const stopDictionaries = subscribeDictionaries(changed);
    stopWatching = () => {
      stopPreference();
      stopPlatform();
      stopDictionaries();
    };
  }
  return () => {
    views.delete(listener);
    if (views.size > 0 || stopWatching === null) return;
    stopWatching();
    stopWatching = null;
  };
}

// Snapshots are plain strings so React compares them by value.
const preferenceSnapshot = (): LocalePreference => getLocalePreference();
// Before anything watches, the platform is read afresh; once watched, its change events keep it.
const platformSnapshot = (): string => {
  if (stopWatching === null) readPlatform();
  return platform;
};

export function useI18n(): I18n {
  const preference = useSyncExternalStore(subscribe, preferenceSnapshot, preferenceSnapshot);
  const platform = useSyncExternalStore(subscribe, platformSnapshot, platformSnapshot);
  const tablesVersion = useSyncExternalStore(subscribe, dictionariesVersion, dictionariesVersion);
  const language = resolveLocale(preference, platform);
  useEffect(() => {
    // Until the new table arrives, texts stay in the language shown so far.
    if (isDictionaryLoaded(language)) return;
    loadDictionary(language).catch((error: unknown) => console.warn('[i18n] loading the dictionary failed', error));
  }, [language]);
  const bound = useCallback(
    (key: string, params?: TranslationParams) => translate(language, key, params),
    // A table's arrival changes what the same key reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [language, tablesVersion],
  );
  return useMemo(
    () => ({ language, preference, setPreference: setLocalePreference, t: bound }),
    [language, preference, bound],
  );
}
