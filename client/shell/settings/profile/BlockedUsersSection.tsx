// The people the user blocked, each with "Remove block"; the list follows the friends overview.
import { useState } from 'react';
import type { BlockedUser } from '../../../account/records';
import { useFriendsStore } from '../../../chat/friends/friendsStore';
import { formatDate, useI18n } from '../../../foundation/i18n';
import { SettingsSection } from '../SettingsSection';
import { initialOf } from './profileRules';
import { profileSettings } from './profileSettingsOperations';

export function BlockedUsersSection() {
  const { t } = useI18n();
  const blocked = useFriendsStore((state) => state.blockedUsers);
  return (
    <SettingsSection
      title={t('settings.profile.blockedTitle')}
      subtitle={t('settings.profile.blockedSubtitle', { count: blocked.length })}
    >
      {blocked.length === 0 ? (
        <p className="settings-hint">{t('settings.profile.blockedEmpty')}</p>
      ) : (
        <ul className="profile-settings__blocked" aria-label={t('settings.profile.blockedTitle')}>
          {blocked.map((user) => (
            <BlockedRow key={user.userId} user={user} />
          ))}
        </ul>
      )}
    </SettingsSection>
  );
}

function BlockedRow({ user }: { user: BlockedUser }) {
  const { t, language } = useI18n();
  const [removing, setRemoving] = useState(false);
  const remove = async () => {
    setRemoving(true);
    try {
      await profileSettings.unblock(user.userId);
    } finally {
      setRemoving(false);
    }
  };
  return (
    <li className="profile-settings__blocked-row">
      <span className="profile-settings__picture profile-settings__picture--small" aria-hidden="true">
        {user.avatarUrl ? <img src={user.avatarUrl} alt="" /> : initialOf(user.displayName)}
      </span>
      <span className="profile-settings__person">
        <strong>{user.displayName}</strong>
        <span>@{user.username}</span>
        <span className="settings-hint">
          {t('settings.profile.blockedAt', { value: formatDate(user.blockedAt, language) })}
        </span>
      </span>
      <button
        type="button"
        className="button button--secondary"
        disabled={removing}
        aria-label={`${t('settings.profile.unblock')} ${user.displayName}`}
        onClick={() => void remove()}
      >
        {removing ? t('settings.profile.unblocking') : t('settings.profile.unblock')}
      </button>
    </li>
  );
}
