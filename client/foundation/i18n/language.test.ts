import { describe, expect, it } from 'vitest';
import { detectLanguage, formattingLocale, resolveLocale } from './language';

describe('language choice', () => {
  it.each([
    ['system', 'de-DE', 'tr'],
    ['system', 'EN-gb ', 'en'],
    ['system', 'en', 'en'],
    ['system', 'tr-TR', 'tr'],
    ['system', undefined, 'tr'],
    ['system', '', 'tr'],
    ['system', '  en-US', 'en'],
    ['en', 'tr-TR', 'en'],
    ['tr', 'en-US', 'tr'],
  ] as const)('preference %s with platform %j speaks %s', (preference, platform, expected) => {
    expect(resolveLocale(preference, platform)).toBe(expected);
  });

  it('treats a missing tag as Turkish', () => {
    expect(detectLanguage(null)).toBe('tr');
  });

  it('formats Turkish in tr-TR and English in en-US', () => {
    expect(formattingLocale('tr')).toBe('tr-TR');
    expect(formattingLocale('en')).toBe('en-US');
  });
});
