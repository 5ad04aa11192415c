// The avatar: the picture or the name's initial, "Upload avatar" (PNG, JPEG or WebP through the
// upload flow) and "Remove avatar". Both buttons rest while either runs.
import { useRef, useState } from 'react';
import { useAuthStore } from '../../../account/session';
import { useI18n } from '../../../foundation/i18n';
import { AVATAR_CONTENT_TYPES, initialOf } from './profileRules';
import { profileSettings } from './profileSettingsOperations';

export function AvatarSection() {
  const { t } = useI18n();
  const displayName = useAuthStore((state) => state.user?.displayName ?? '');
  const avatarUrl = useAuthStore((state) => state.user?.avatarUrl ?? null);
  const chooser = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState<'upload' | 'remove' | null>(null);

  const run = async (kind: 'upload' | 'remove', work: () => Promise<unknown>) => {
    setBusy(kind);
    try {
      await work();
    } finally {
      setBusy(null);
      if (chooser.current) chooser.current.value = '';
    }
  };

  return (
    <div className="profile-settings__avatar">
      <span className="profile-settings__picture" aria-hidden="true" data-testid="settings-avatar">
        {avatarUrl ? <img src={avatarUrl} alt="" /> : initialOf(displayName)}
      </span>
      <div className="profile-settings__row">
        <button type="button" className="button" disabled={busy !== null} onClick={() => chooser.current?.click()}>
          {t('settings.profile.uploadAvatar')}
        </button>
        <button
          type="button"
          className="button button--secondary"
          disabled={busy !== null || !avatarUrl}
          onClick={() => void run('remove', () => profileSettings.removeAvatar())}
        >
          {t('settings.profile.removeAvatar')}
        </button>
        <input
          ref={chooser}
          type="file"
          hidden
          accept={AVATAR_CONTENT_TYPES.join(',')}
          aria-label={t('settings.profile.uploadAvatar')}
          onChange={(event) => {
            const file = event.target.files?.[0];
            if (file) void run('upload', () => profileSettings.uploadAvatar(file));
          }}
        />
      </div>
    </div>
  );
}
