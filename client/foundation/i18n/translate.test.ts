import { afterEach, describe, expect, it, vi } from 'vitest';
import { dictionaries } from './dictionary';
import { connectLocalePreference, createMemoryPreferenceSource } from './preference';
import { t, translate } from './translate';

function withoutEnglish<T>(key: string, run: () => T): T {
  const table = dictionaries.en as Record<string, string>;
  const saved = table[key];
  delete table[key];
  try {
    return run();
  } finally {
    table[key] = saved;
  }
}

describe('translate', () => {
  it('reads the language table', () => {
    expect(translate('en', 'common.cancel')).toBe('Cancel');
    expect(translate('tr', 'common.cancel')).toBe('İptal');
  });

  it('falls back to Turkish when English lacks the key', () => {
    withoutEnglish('common.cancel', () => {
      expect(translate('en', 'common.cancel')).toBe('İptal');
    });
  });

  it('returns the key when neither table has it', () => {
    expect(translate('en', 'no.such.key')).toBe('no.such.key');
    expect(translate('tr', 'errors.api.unknown_code', { count: 2 })).toBe('errors.api.unknown_code');
  });

  it('takes a plural form only from the table that holds the text', () => {
    withoutEnglish('common.membersCount', () => {
      expect(translate('en', 'common.membersCount', { count: 1 })).toBe('1 üye');
    });
  });

  it('does not treat inherited object members as entries', () => {
    expect(translate('en', 'toString')).toBe('toString');
    expect(translate('en', '__proto__')).toBe('__proto__');
  });

  it.each([
    ['en', 'common.membersCount', {}, '0 members'],
    ['tr', 'common.membersCount', {}, '0 üye'],
    ['en', 'common.membersCount', { count: 7 }, '7 members'],
    ['en', 'common.membersCount', { count: 1 }, '1 member'],
    ['tr', 'common.membersCount', { count: 1 }, '1 üye'],
    ['en', 'chat.search.resultsCount', { count: 1 }, '1 result'],
    ['en', 'chat.pins.count', { count: 1 }, '1 pinned message'],
    ['en', 'common.peopleCount', { count: 1 }, '1 person'],
    ['en', 'social.inbox.subtitle', { count: 1, activeCount: 1 }, '1 conversation • 1 with active voice'],
    ['en', 'social.inbox.subtitle', { count: 2 }, '2 conversations • 0 with active voice'],
    ['en', 'chat.search.resultsCount', { count: '1' }, '1 result'],
    ['en', 'common.membersCount', { count: 'many' }, 'many members'],
    ['en', 'typing.many', {}, '0 people are typing...'],
    ['en', 'typing.one', {}, ' is typing...'],
    ['en', 'notifications.headline.tag', {}, 'Someone mentioned you'],
    ['tr', 'notifications.headline.reply', {}, 'Birisi mesajını yanıtladı'],
    ['en', 'notifications.headline.reply', { actor: 'Ada' }, 'Ada replied to your message'],
    ['en', 'app.updater.metaProgress', {}, '0% complete'],
    ['tr', 'settings.audio.inputGain', {}, 'Giriş kazancı · %0'],
    ['en', 'settings.profile.blockedAt', {}, 'Blocked: '],
    ['en', 'serverSettings.invites.lifetimeHoursMinutes', {}, '0h 0m left'],
    ['en', 'app.updater.installingTitle', {}, 'Updating Murmika'],
    ['en', 'app.updater.installingTitle', { version: '2.0.1' }, 'Updating Murmika · v2.0.1'],
    ['tr', 'app.updater.installingTitle', { version: '2.0.1' }, 'Murmika güncelleniyor · v2.0.1'],
    ['en', 'serverSettings.invites.uses', { used: 4, max: 10 }, 'Uses: 4 / 10'],
    ['en', 'serverSettings.invites.uses', { used: 4 }, 'Uses: 4 / unlimited'],
    ['tr', 'serverSettings.invites.uses', { used: 4 }, 'Kullanım: 4 / sınırsız'],
  ] as const)('%s %s %j', (language, key, params, expected) => {
    expect(translate(language, key, params)).toBe(expected);
  });
});

describe('t', () => {
  afterEach(() => {
    connectLocalePreference(createMemoryPreferenceSource());
    vi.restoreAllMocks();
  });

  it('follows the preference at the moment of the call', () => {
    const source = createMemoryPreferenceSource('en');
    connectLocalePreference(source);
    expect(t('common.save')).toBe('Save');
    source.set('tr');
    expect(t('common.save')).toBe('Kaydet');
  });

  it('follows the platform language under the system preference', () => {
    connectLocalePreference(createMemoryPreferenceSource('system'));
    const languages = vi.spyOn(navigator, 'languages', 'get');
    languages.mockReturnValue(['EN-gb ']);
    expect(t('common.save')).toBe('Save');
    languages.mockReturnValue(['de-DE']);
    expect(t('common.save')).toBe('Kaydet');
  });

  it('gives the count default without parameters', () => {
    connectLocalePreference(createMemoryPreferenceSource('en'));
    expect(t('common.membersCount')).toBe('0 members');
  });
});
