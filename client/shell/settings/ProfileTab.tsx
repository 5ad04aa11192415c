// The profile page: avatar and display name, the direct-message switch, the blocked people and
// the app updates.
import { useI18n } from '../../foundation/i18n';
import { AvatarSection } from './profile/AvatarSection';
import { BlockedUsersSection } from './profile/BlockedUsersSection';
import { DirectMessagesSection } from './profile/DirectMessagesSection';
import { DisplayNameSection } from './profile/DisplayNameSection';
import { UpdatesSection } from './profile/UpdatesSection';
import { SettingsPageHeader } from './SettingsSection';
import './profile/profileSettings.css';

export function ProfileTab() {
  const { t } = useI18n();
  return (
    <>
      <SettingsPageHeader
        kicker={t('settings.profile.kicker')}
        title={t('settings.profile.title')}
        subtitle={t('settings.profile.subtitle')}
      />
      <AvatarSection />
      <DisplayNameSection />
      <DirectMessagesSection />
      <BlockedUsersSection />
      <UpdatesSection />
    </>
  );
}
