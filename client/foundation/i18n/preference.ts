// Where the language preference lives. The settings store owns the value; this module only reads
// it, writes it through the store's setter and hears its changes. Until a store is connected the
// preference is kept in memory so the dictionary works in isolation (tests, early start-up).
import type { LocalePreference } from './language';

export interface LocalePreferenceSource {
  get(): LocalePreference;
  set(preference: LocalePreference): void;
  subscribe(listener: () => void): () => void;
}

export function createMemoryPreferenceSource(initial: LocalePreference = 'system'): LocalePreferenceSource {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(preference) {
      if (preference === value) return;
      value = preference;
      listeners.forEach((listener) => listener());
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

let source: LocalePreferenceSource = createMemoryPreferenceSource();
const sourceListeners = new Set<() => void>();

/** Makes `next` the preference source; views re-render in the language it selects. */
export function connectLocalePreference(next: LocalePreferenceSource): void {
  source = next;
  sourceListeners.forEach((listener) => listener());
}

export function getLocalePreference(): LocalePreference {
  return source.get();
}

export function setLocalePreference(preference: LocalePreference): void {
  source.set(preference);
}

/** Hears preference changes of whichever source is connected now or later. */
export function subscribeLocalePreference(listener: () => void): () => void {
  let unsubscribe = source.subscribe(listener);
  const onSourceChange = () => {
    unsubscribe();
    unsubscribe = source.subscribe(listener);
    listener();
  };
  sourceListeners.add(onSourceChange);
  return () => {
    sourceListeners.delete(onSourceChange);
    unsubscribe();
  };
}
