import { describe, expect, it } from 'vitest';
import { inviteCodeFromText } from './inviteCodeText';
import { inviteLifetime, inviteWebLink } from './inviteLinks';

describe('invite links', () => {
  it.each<[string, string, string, string]>([
    ['http://127.0.0.1:8787', 'en', 'Ab3dEf9h', 'http://127.0.0.1:8787/en/invite/Ab3dEf9h'],
    ['https://murmika.example/', 'tr', 'XyZ', 'https://murmika.example/tr/invite/XyZ'],
  ])('%s + %s + %s', (origin, locale, code, link) => {
    expect(inviteWebLink(origin, locale, code)).toBe(link);
    // A shared link read back by the join field yields the code again.
    expect(inviteCodeFromText(link)).toBe(code);
  });

  it.each<[string, string | null]>([
    ['  Ab3dEf9h  ', 'Ab3dEf9h'],
    ['https://x.example/en/invite/Ab3d?ref=chat#top', 'Ab3d'],
    ['murmika://INVITE/Qq12', 'Qq12'],
    ['   ', null],
  ])('typed %j gives %j', (text, code) => {
    expect(inviteCodeFromText(text)).toBe(code);
  });
});

describe('invite lifetime', () => {
  const now = Date.parse('2026-05-01T12:00:00Z');
  const later = (seconds: number) => new Date(now + seconds * 1000).toISOString();
  it.each<[string | null, ReturnType<typeof inviteLifetime>]>([
    [null, { kind: 'permanent' }],
    [later(0), { kind: 'expired' }],
    [later(-60), { kind: 'expired' }],
    [later(61), { kind: 'minutes', minutes: 2 }],
    [later(90 * 60), { kind: 'hoursMinutes', hours: 1, minutes: 30 }],
    [later(25 * 3600), { kind: 'daysHours', days: 1, hours: 1 }],
  ])('expiring %s', (expiresAt, lifetime) => {
    expect(inviteLifetime(expiresAt, now)).toEqual(lifetime);
  });
});
