import { describe, expect, it, vi } from 'vitest';
import { createSettingsStore, DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from './settingsStore';

function stored(value: unknown): void {
  localStorage.setItem(SETTINGS_STORAGE_KEY, typeof value === 'string' ? value : JSON.stringify(value));
}

function persisted(): { state: Record<string, unknown>; version: number } {
  return JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? 'null');
}

describe('loading', () => {
  it.each([
    ['nothing stored', undefined, DEFAULT_SETTINGS],
    ['unparseable JSON', '{not json', DEFAULT_SETTINGS],
    ['another version', { state: { inputGain: 150 }, version: 3 }, DEFAULT_SETTINGS],
    [
      'fields merged over defaults',
      { state: { inputGain: 150, localePreference: 'en' }, version: 0 },
      { ...DEFAULT_SETTINGS, inputGain: 150, localePreference: 'en' },
    ],
    [
      'wrongly typed fields keep their defaults',
      {
        state: {
          inputGain: 'loud',
          localePreference: 'de',
          voiceActivationMode: 'always',
          micDeviceId: 5,
          memberVolumesByServer: [],
        },
        version: 0,
      },
      DEFAULT_SETTINGS,
    ],
    [
      'damaged maps are cleaned',
      {
        state: {
          localMutedUsersByServer: { s1: ['u1', 'u1', 7], s2: [] },
          memberVolumesByServer: { s1: { u1: 250, u2: 100, u3: 'x' }, s2: {} },
        },
        version: 0,
      },
      { ...DEFAULT_SETTINGS, localMutedUsersByServer: { s1: ['u1'] }, memberVolumesByServer: { s1: { u1: 200 } } },
    ],
  ])('%s', (_name, value, expected) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    if (value !== undefined) stored(value);
    const store = createSettingsStore();
    const state = store.getState();
    for (const [field, expectedValue] of Object.entries(expected)) {
      expect(state[field as keyof typeof state]).toEqual(expectedValue);
    }
    error.mockRestore();
  });

  it('never restores the push-to-talk registration', () => {
    stored({ state: { pushToTalkRegistrationStatus: 'registered' }, version: 0 });
    expect(createSettingsStore().getState().pushToTalkRegistrationStatus).toBe('idle');
  });
});

describe('saving', () => {
  it('rewrites the envelope with exactly the persisted fields after a change', () => {
    const store = createSettingsStore();
    store.getState().setInputGain(140);
    store.getState().setPushToTalkRegistrationState('error', 'busy');
    const envelope = persisted();
    expect(envelope.version).toBe(0);
    expect(Object.keys(envelope.state).sort()).toEqual(Object.keys(DEFAULT_SETTINGS).sort());
    expect(envelope.state.inputGain).toBe(140);
  });

  it('keeps working in memory when storage refuses writes', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const store = createSettingsStore();
    expect(() => store.getState().setOutputVolume(40)).not.toThrow();
    expect(store.getState().outputVolume).toBe(40);
    setItem.mockRestore();
    warn.mockRestore();
  });
});

describe('member volume and local mute', () => {
  it.each([
    [250, { s1: { u1: 200 } }],
    [-5, { s1: { u1: 0 } }],
    [99.6, {}],
    [Number.NaN, {}],
    [42.4, { s1: { u1: 42 } }],
  ])('volume %s', (volume, expected) => {
    const store = createSettingsStore();
    store.getState().setMemberVolume('s1', 'u1', volume);
    expect(store.getState().memberVolumesByServer).toEqual(expected);
  });

  it('muting then unmuting the only muted user leaves no key', () => {
    const store = createSettingsStore();
    store.getState().setMemberLocallyMuted('s1', 'u1', true);
    store.getState().setMemberLocallyMuted('s1', 'u1', true);
    expect(store.getState().localMutedUsersByServer).toEqual({ s1: ['u1'] });
    store.getState().setMemberLocallyMuted('s1', 'u1', false);
    expect(store.getState().localMutedUsersByServer).toEqual({});
  });
});
