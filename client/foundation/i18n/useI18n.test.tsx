import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dictionaries, isDictionaryLoaded } from './dictionary';
import { connectLocalePreference, createMemoryPreferenceSource, type LocalePreferenceSource } from './preference';
import { useI18n } from './useI18n';

function SaveButton() {
  const { t, language, preference, setPreference } = useI18n();
  return (
    <button type="button" data-language={language} data-preference={preference} onClick={() => setPreference('en')}>
      {t('common.save')} {t('common.membersCount', { count: 3 })}
    </button>
  );
}

let source: LocalePreferenceSource;
let platformLanguages: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  platformLanguages = vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['de-DE']);
  source = createMemoryPreferenceSource('system');
  connectLocalePreference(source);
});

afterEach(() => {
  connectLocalePreference(createMemoryPreferenceSource());
  vi.restoreAllMocks();
});

describe('useI18n', () => {
  it('re-renders every text when the preference changes from system to en', () => {
    render(<SaveButton />);
    expect(screen.getByRole('button').textContent).toBe('Kaydet 3 üye');
    act(() => source.set('en'));
    expect(screen.getByRole('button').textContent).toBe('Save 3 members');
    expect(screen.getByRole('button').dataset.preference).toBe('en');
  });

  it('writes the preference through the connected source', () => {
    render(<SaveButton />);
    act(() => screen.getByRole('button').click());
    expect(source.get()).toBe('en');
    expect(screen.getByRole('button').dataset.language).toBe('en');
  });

  it('follows the platform language change under the system preference', () => {
    render(<SaveButton />);
    platformLanguages.mockReturnValue(['en-GB']);
    act(() => {
      window.dispatchEvent(new Event('languagechange'));
    });
    expect(screen.getByRole('button').textContent).toBe('Save 3 members');
  });

  it('switches to a source connected after the first render', () => {
    render(<SaveButton />);
    act(() => connectLocalePreference(createMemoryPreferenceSource('en')));
    expect(screen.getByRole('button').dataset.language).toBe('en');
  });

  it('loads the other language on a switch and shows it when it arrives, without a reload', async () => {
    const english = dictionaries.en;
    delete dictionaries.en;
    try {
      render(<SaveButton />);
      act(() => source.set('en'));
      // Until the table arrives, texts stay in the language shown so far.
      expect(screen.getByRole('button').textContent).toBe('Kaydet 3 üye');
      await waitFor(() => expect(screen.getByRole('button').textContent).toBe('Save 3 members'));
      expect(isDictionaryLoaded('en')).toBe(true);
    } finally {
      if (english) dictionaries.en = english;
    }
  });
});
