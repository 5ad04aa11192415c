// The boot script (public/boot.js) picks the static first screen by the application's own rules:
// the language as foundation/i18n resolves it and a stored session as the session store reads it.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { resolveLocale, type LocalePreference } from '../foundation/i18n/language';

const script = readFileSync(path.join(__dirname, '..', 'public', 'boot.js'), 'utf8');

function runBoot(platform: string, storage: Record<string, string>): { lang: string; session: string | null } {
  localStorage.clear();
  for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
  const languages = vi.spyOn(navigator, 'languages', 'get').mockReturnValue([platform]);
  document.documentElement.removeAttribute('data-session');
  new Function(script)();
  languages.mockRestore();
  return { lang: document.documentElement.lang, session: document.documentElement.getAttribute('data-session') };
}

const settings = (localePreference: unknown) => JSON.stringify({ state: { localePreference }, version: 0 });

describe('boot script', () => {
  const languageCases: Array<[string, LocalePreference, Record<string, string>]> = [
    ['en-US', 'system', {}],
    ['EN', 'system', {}],
    ['tr-TR', 'system', {}],
    ['de-DE', 'system', {}],
    ['', 'system', {}],
    ['tr-TR', 'en', { 'murmika-settings': settings('en') }],
    ['en-GB', 'tr', { 'murmika-settings': settings('tr') }],
    ['en-GB', 'system', { 'murmika-settings': settings('klingon') }],
    ['en-GB', 'system', { 'murmika-settings': '{not json' }],
  ];
  it.each(languageCases)(
    'a %s platform with preference %s reads as the application does',
    (platform, preference, storage) => {
      expect(runBoot(platform, storage).lang).toBe(resolveLocale(preference, platform));
    },
  );

  const sessionCases: Array<[string, Record<string, string>, string | null]> = [
    ['nothing stored', {}, null],
    ['a token and a user', { accessToken: 'a', user: '{"id":"1"}' }, 'stored'],
    ['a token only', { accessToken: 'a' }, null],
    ['a blank token', { accessToken: '  ', user: '{"id":"1"}' }, null],
  ];
  it('preloads the dictionary of the language it picked, when the document names it', () => {
    document.head.innerHTML = '';
    document.documentElement.setAttribute('data-dictionary-en', '/assets/en-1.js');
    document.documentElement.setAttribute('data-dictionary-tr', '/assets/tr-1.js');
    runBoot('tr-TR', {});
    const preloads = [...document.head.querySelectorAll('link[rel="modulepreload"]')].map((link) => link.getAttribute('href'));
    expect(preloads).toEqual(['/assets/tr-1.js']);
    document.documentElement.removeAttribute('data-dictionary-en');
    document.documentElement.removeAttribute('data-dictionary-tr');
  });

  it.each(sessionCases)('marks the session for %s', (_name, storage, expected) => {
    expect(runBoot('en-US', storage).session).toBe(expected);
  });
});
