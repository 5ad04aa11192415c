// The server page: the active server's name and its own preferences. The mention switch shows once the
// user's member record there is loaded; it flips at once and is put back if the service refuses.
import { errorMessage } from '../../account/api';
import { useAuthStore } from '../../account/session';
import { memberOperations } from '../../chat/members/sessionMembers';
import { useServerStore } from '../../chat/servers/serverStore';
import { useI18n } from '../../foundation/i18n';
import { toast } from '../../ui/toasts/toastStore';
import { SettingsSection } from './SettingsSection';

export function ServerTab() {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const serverId = useServerStore((state) => state.activeServerId);
  const serverName = useServerStore((state) => state.servers.find((server) => server.id === serverId)?.name ?? '');
  const self = useServerStore((state) =>
    serverId && userId ? (state.members[serverId] ?? []).find((member) => member.userId === userId) : undefined,
  );

  const toggle = (enabled: boolean) => {
    if (!serverId || !userId) return;
    memberOperations
      .setOwnMentions(serverId, userId, enabled)
      .catch((error: unknown) => toast.error(errorMessage(error, 'settings.toast.serverMentionsFailed')));
  };

  return (
    <SettingsSection title={serverName || t('settings.server.kicker')} subtitle={t('settings.server.mentionsSubtitle')}>
      {self && (
        <label className="switch-row">
          <input type="checkbox" role="switch" checked={self.mentionsEnabled} onChange={(event) => toggle(event.target.checked)} />
          <span>{t('settings.server.mentionsTitle')}</span>
        </label>
      )}
    </SettingsSection>
  );
}
