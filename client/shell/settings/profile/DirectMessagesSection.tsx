// The switch for direct messages from people who are not friends; off while the request runs.
import { useState } from 'react';
import { useAuthStore } from '../../../account/session';
import { useI18n } from '../../../foundation/i18n';
import { SettingsSection } from '../SettingsSection';
import { profileSettings } from './profileSettingsOperations';

export function DirectMessagesSection() {
  const { t } = useI18n();
  const allowed = useAuthStore((state) => state.user?.allowDirectMessagesFromNonFriends ?? true);
  const [saving, setSaving] = useState(false);
  const toggle = async () => {
    setSaving(true);
    try {
      await profileSettings.toggleDirectMessages();
    } finally {
      setSaving(false);
    }
  };
  return (
    <SettingsSection title={t('settings.profile.directMessagesTitle')} subtitle={t('settings.profile.directMessagesSubtitle')}>
      <label className="switch-row">
        <span>{t('settings.profile.directMessagesTitle')}</span>
        <input type="checkbox" role="switch" checked={allowed} disabled={saving} onChange={() => void toggle()} />
      </label>
    </SettingsSection>
  );
}
