import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  collatorFor,
  compareText,
  dateTimeFormatFor,
  formatDate,
  formatDateTime,
  formatNumber,
  formatRelativeTime,
  formatTime,
  toLocaleLower,
} from './formatting';
import { connectLocalePreference, createMemoryPreferenceSource } from './preference';

const NOW = Date.parse('2026-03-10T12:00:00Z');
const MINUTE = 60_000;

afterEach(() => {
  connectLocalePreference(createMemoryPreferenceSource());
  vi.restoreAllMocks();
});

describe('formatter cache', () => {
  it('builds one formatter per locale and option set', () => {
    expect(collatorFor('tr-TR', { sensitivity: 'base' })).toBe(collatorFor('tr-TR', { sensitivity: 'base' }));
    expect(collatorFor('tr-TR', { sensitivity: 'base' })).not.toBe(collatorFor('en-US', { sensitivity: 'base' }));
    expect(dateTimeFormatFor('en-US', { hour: '2-digit' })).not.toBe(dateTimeFormatFor('en-US', { minute: '2-digit' }));
  });

  it('reuses formatters across calls', () => {
    const RealDateTimeFormat = Intl.DateTimeFormat;
    const built = vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(function (
      ...args: ConstructorParameters<typeof Intl.DateTimeFormat>
    ) {
      return new RealDateTimeFormat(...args);
    } as unknown as typeof Intl.DateTimeFormat);
    formatTime('2026-01-05T10:00:00Z', 'tr');
    formatTime('2026-02-06T11:00:00Z', 'tr');
    formatTime('2026-03-07T12:00:00Z', 'tr');
    expect(built.mock.calls.length).toBeLessThanOrEqual(1);
  });
});

describe('text comparison and case', () => {
  it('ignores case and accents and orders digit runs by value', () => {
    const names = ['item 10', 'Item 2', 'élan', 'Elan', 'alpha'];
    expect([...names].sort((a, b) => compareText(a, b, 'en'))).toEqual(['alpha', 'élan', 'Elan', 'Item 2', 'item 10']);
    expect(compareText('ÇAĞRI', 'çağrı', 'tr')).toBe(0);
  });

  it('lower-cases with the language rules', () => {
    expect(toLocaleLower('IŞIK', 'tr')).toBe('ışık');
    expect(toLocaleLower('TITLE', 'en')).toBe('title');
  });
});

describe('dates and numbers', () => {
  it.each([
    ['en', formatDate, 'January 05, 2026'],
    ['tr', formatDate, '05 Ocak 2026'],
  ] as const)('%s date', (language, format, expected) => {
    expect(format('2026-01-05T10:00:00', language)).toBe(expected);
  });

  it('formats time and date-time in the language', () => {
    expect(formatTime('2026-01-05T09:07:00', 'tr')).toBe('09:07');
    expect(formatDateTime('2026-01-05T09:07:00', 'en')).toMatch(/^Jan 5, 2026.*9:07/);
  });

  it.each([formatDate, formatTime, formatDateTime])('returns an invalid date as text (%#)', (format) => {
    expect(format('not a date', 'en')).toBe('not a date');
    expect(format(Number.NaN, 'tr')).toBe('NaN');
  });

  it('groups digits the locale way', () => {
    expect(formatNumber(1234567, 'en')).toBe('1,234,567');
    expect(formatNumber(1234567, 'tr')).toBe('1.234.567');
  });

  it('follows the current language when none is given', () => {
    connectLocalePreference(createMemoryPreferenceSource('tr'));
    expect(formatNumber(1500)).toBe('1.500');
  });
});

describe('relative time', () => {
  it.each([
    ['invalid', 'never', 'Just now'],
    ['20 s ago', NOW - 20_000, 'Just now'],
    ['20 s ahead', NOW + 20_000, 'Just now'],
    ['5 min ago', NOW - 5 * MINUTE, '5 minutes ago'],
    ['59 min ago', NOW - 59 * MINUTE, '59 minutes ago'],
    ['1 h ago', NOW - 60 * MINUTE, '1 hour ago'],
    ['23 h ago', NOW - 23 * 60 * MINUTE, '23 hours ago'],
    ['30 h ago', NOW - 30 * 60 * MINUTE, 'yesterday'],
    ['3 days ago', NOW - 3 * 24 * 60 * MINUTE, '3 days ago'],
    ['in 2 h', NOW + 2 * 60 * MINUTE, 'in 2 hours'],
    ['8 days ago', NOW - 8 * 24 * 60 * MINUTE, 'Mar 02'],
  ] as const)('%s in English', (_name, value, expected) => {
    expect(formatRelativeTime(value, 'en', NOW)).toBe(expected);
  });

  it('uses Turkish words in Turkish', () => {
    expect(formatRelativeTime(NOW - 10_000, 'tr', NOW)).toBe('Az önce');
    expect(formatRelativeTime(NOW - 30 * 60 * MINUTE, 'tr', NOW)).toBe('dün');
    expect(formatRelativeTime(NOW - 5 * MINUTE, 'tr', NOW)).toBe('5 dakika önce');
  });
});
