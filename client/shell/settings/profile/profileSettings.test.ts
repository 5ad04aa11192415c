import { beforeEach, describe, expect, it, vi } from 'vitest';
import { UploadError } from '../../../account/api';
import { normalizeUser, type User } from '../../../account/records';
import { setLocalePreference } from '../../../foundation/i18n';
import { avatarContentType, displayNameToSave } from './profileRules';
import { createProfileSettingsOperations, type ProfileSettingsDeps } from './profileSettingsOperations';
import { createUpdateSectionStore, progressShare, updateSummary, type UpdateSectionPort } from './updateSection';

beforeEach(() => setLocalePreference('en'));

describe('profile rules', () => {
  it.each([
    ['  Ayşe  ', 'Ayşe'],
    ['', null],
    ['   ', null],
    ['x'.repeat(64), 'x'.repeat(64)],
    ['x'.repeat(65), null],
    // Counted in characters, not UTF-16 units.
    ['😀'.repeat(64), '😀'.repeat(64)],
  ])('display name %j saves as %j', (raw, saved) => {
    expect(displayNameToSave(raw)).toBe(saved);
  });

  it.each([
    [{ name: 'me.png', type: 'image/png' }, 'image/png'],
    [{ name: 'me.JPG', type: '' }, 'image/jpeg'],
    [{ name: 'me.webp' }, 'image/webp'],
    [{ name: 'me.gif', type: 'image/gif' }, null],
    [{ name: 'me.png', type: 'text/html' }, null],
    [{ name: 'noextension', type: '' }, null],
  ])('avatar file %j is %j', (file, type) => {
    expect(avatarContentType(file)).toBe(type);
  });
});

function fakes(user: Partial<User> = {}) {
  let current: User = normalizeUser({ id: 'u1', username: 'ayse', displayName: 'Ayşe', ...user });
  const notices: string[] = [];
  const deps: ProfileSettingsDeps = {
    updateMe: vi.fn(async (update) => ({ ...current, ...update })),
    uploadAvatar: vi.fn(async () => ({ ...current, avatarUrl: 'https://cdn/a.png' })),
    deleteAvatar: vi.fn(async () => ({ ...current, avatarUrl: null })),
    unblock: vi.fn(async () => true),
    storeUser: (patch) => (current = { ...current, ...patch }),
    currentUser: () => current,
    notify: {
      success: (text) => notices.push(`success: ${text}`),
      info: (text) => notices.push(`info: ${text}`),
      error: (text) => notices.push(`error: ${text}`),
    },
  };
  return { deps, notices, user: () => current };
}

describe('profile operations', () => {
  it('saves the trimmed name and never sends a blank one', async () => {
    const { deps, notices, user } = fakes();
    const operations = createProfileSettingsOperations(deps);
    expect(await operations.saveDisplayName('   ')).toBe(false);
    expect(deps.updateMe).not.toHaveBeenCalled();
    expect(await operations.saveDisplayName('  Ayşe K.  ')).toBe(true);
    expect(deps.updateMe).toHaveBeenCalledWith({ displayName: 'Ayşe K.' });
    expect(user().displayName).toBe('Ayşe K.');
    expect(notices).toEqual(['success: Profile updated']);
  });

  it('keeps the previous values when the service refuses', async () => {
    const { deps, notices, user } = fakes({ allowDirectMessagesFromNonFriends: true });
    deps.updateMe = vi.fn(async () => Promise.reject(new Error('offline')));
    deps.deleteAvatar = vi.fn(async () => Promise.reject(new Error('offline')));
    const operations = createProfileSettingsOperations(deps);
    await operations.saveDisplayName('Someone else');
    await operations.toggleDirectMessages();
    await operations.removeAvatar();
    expect(user()).toMatchObject({ displayName: 'Ayşe', allowDirectMessagesFromNonFriends: true });
    expect(notices).toEqual([
      'error: Profile could not be updated',
      'error: The direct message preference could not be saved',
      'error: Avatar could not be removed',
    ]);
  });

  it('sends the opposite of the switch and reports the value the service stored', async () => {
    const { deps, notices, user } = fakes({ allowDirectMessagesFromNonFriends: true });
    const operations = createProfileSettingsOperations(deps);
    await operations.toggleDirectMessages();
    expect(deps.updateMe).toHaveBeenLastCalledWith({ allowDirectMessagesFromNonFriends: false });
    expect(user().allowDirectMessagesFromNonFriends).toBe(false);
    // The service keeps it on after all: its answer decides.
    deps.updateMe = vi.fn(async () => ({ ...user(), allowDirectMessagesFromNonFriends: true }));
    await operations.toggleDirectMessages();
    expect(user().allowDirectMessagesFromNonFriends).toBe(true);
    expect(notices).toEqual([
      'success: Direct messages from non-friends were disabled',
      'success: Direct messages from non-friends were enabled',
    ]);
  });

  it('uploads only images an avatar may be, and shows the storage text of a failed upload', async () => {
    const { deps, notices, user } = fakes();
    const operations = createProfileSettingsOperations(deps);
    expect(await operations.uploadAvatar(new File(['x'], 'a.gif', { type: 'image/gif' }))).toBe(false);
    expect(deps.uploadAvatar).not.toHaveBeenCalled();
    expect(await operations.uploadAvatar(new File(['x'], 'a.png', { type: 'image/png' }))).toBe(true);
    expect(user().avatarUrl).toBe('https://cdn/a.png');
    deps.uploadAvatar = vi.fn(async () => Promise.reject(new UploadError('Dosya boyutu izin verilen sınırı aşıyor.')));
    expect(await operations.uploadAvatar(new File(['x'], 'b.png', { type: 'image/png' }))).toBe(false);
    expect(user().avatarUrl).toBe('https://cdn/a.png');
    expect(notices).toEqual([
      'error: Avatar could not be uploaded',
      'success: Avatar updated',
      'error: Dosya boyutu izin verilen sınırı aşıyor.',
    ]);
  });
});

function updatePort(overrides: Partial<UpdateSectionPort> = {}): UpdateSectionPort {
  return {
    enabled: () => true,
    check: async () => null,
    install: () => new Promise(() => undefined),
    listen: async () => () => undefined,
    ...overrides,
  };
}

function noticeLog() {
  const lines: string[] = [];
  return {
    lines,
    notices: {
      success: (text: string) => lines.push(`success: ${text}`),
      info: (text: string) => lines.push(`info: ${text}`),
      error: (text: string) => lines.push(`error: ${text}`),
    },
  };
}

describe('update section', () => {
  it.each([
    [
      'without the updater gate only informs',
      updatePort({ enabled: () => false }),
      null,
      'info: The updater is not configured yet.',
    ],
    ['no release', updatePort(), null, 'info: You are already using the latest version.'],
    [
      'a release is remembered',
      updatePort({ check: async () => ({ version: '0.2.0' }) }),
      '0.2.0',
      'success: v0.2.0 is ready. You can download and install it now.',
    ],
    [
      'a failed check',
      updatePort({ check: async () => Promise.reject('Güncelleme denetlenemedi.') }),
      null,
      'error: Update check failed',
    ],
  ])('check: %s', async (_name, port, version, notice) => {
    const log = noticeLog();
    const store = createUpdateSectionStore(port, log.notices);
    await store.getState().check();
    expect(store.getState().phase).toBe('idle');
    expect(store.getState().available?.version ?? null).toBe(version);
    expect(log.lines).toEqual([notice]);
  });

  it('installs with the host progress, and a failure returns to idle keeping the release', async () => {
    const log = noticeLog();
    let progress: (payload: { kind: string; contentLength?: number; downloadedBytes?: number }) => void = () =>
      undefined;
    let fail: (reason: unknown) => void = () => undefined;
    const release = vi.fn();
    const store = createUpdateSectionStore(
      updatePort({
        check: async () => ({ version: '0.2.0' }),
        listen: async (handler) => {
          progress = handler;
          return release;
        },
        install: () => new Promise((_resolve, reject) => (fail = reject)),
      }),
      log.notices,
    );
    // Nothing to install before a check found a release.
    await store.getState().install();
    expect(store.getState().phase).toBe('idle');
    await store.getState().check();

    const installing = store.getState().install();
    await vi.waitFor(() => expect(store.getState().phase).toBe('installing'));
    // A second check or install waits for this one.
    await store.getState().check();
    expect(log.lines).toHaveLength(2);

    progress({ kind: 'started', contentLength: 4000 });
    progress({ kind: 'progress', downloadedBytes: 1000, contentLength: 4000 });
    expect(progressShare(store.getState().progress)).toBe(0.25);
    progress({ kind: 'finished' });
    expect(progressShare(store.getState().progress)).toBe(1);

    fail('İndirme başarısız.');
    await installing;
    expect(store.getState()).toMatchObject({ phase: 'idle', progress: null, available: { version: '0.2.0' } });
    expect(release).toHaveBeenCalled();
    expect(log.lines.slice(1)).toEqual([
      'info: Downloading v0.2.0. The app will restart after installation.',
      'error: Update installation failed',
    ]);
    // Late events of the failed download change nothing.
    progress({ kind: 'progress', downloadedBytes: 3000 });
    expect(store.getState().progress).toBeNull();
  });

  it.each([
    [{ version: '1', pubDate: '2026-01-05', notes: '  Faster  ' }, 'Published on D(2026-01-05). Faster'],
    [{ version: '1', notes: 'Fixes' }, 'Fixes'],
    [{ version: '1', notes: '   ', pubDate: null }, 'This release is ready to install.'],
  ])('summary of %j', (update, text) => {
    expect(updateSummary(update, (value) => `D(${value})`)).toBe(text);
  });

  it('has no share while the size is unknown', () => {
    expect(progressShare({ downloadedBytes: 10, totalBytes: null })).toBeNull();
    expect(progressShare(null)).toBeNull();
  });
});
