// The profile page: its header; the profile, privacy, blocked-users and update sections plug in here.
import { useI18n } from '../../foundation/i18n';
import { SettingsPageHeader } from './SettingsSection';

export function ProfileTab() {
  const { t } = useI18n();
  return (
    <SettingsPageHeader
      kicker={t('settings.profile.kicker')}
      title={t('settings.profile.title')}
      subtitle={t('settings.profile.subtitle')}
    />
  );
}
