// The server page: the active server's own preferences (the mention switch plugs in here).
import { useI18n } from '../../foundation/i18n';
import { SettingsSection } from './SettingsSection';

export function ServerTab() {
  const { t } = useI18n();
  return <SettingsSection title={t('settings.server.kicker')} subtitle={t('settings.server.mentionsSubtitle')} />;
}
