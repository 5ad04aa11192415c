// Server settings, Logs: the members timed out right now (soonest end first, each with a way to
// clear it) and the moderation log as the service delivers it.
import { useEffect, useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { formatDateTime, useI18n } from '../../../../foundation/i18n';
import { toast } from '../../../../ui/toasts/toastStore';
import { isTimedOut } from '../../../members/memberMenu';
import { memberOperations, useModerationStore } from '../../../members/sessionMembers';
import { memberLabel, type ServerMember } from '../../serverRecords';
import { useServerStore } from '../../serverStore';

const NO_MEMBERS: ServerMember[] = [];

const ACTION_KEYS: Readonly<Record<string, string>> = {
  timeout: 'serverSettings.moderation.action.timeout',
  timeout_cleared: 'serverSettings.moderation.action.timeoutCleared',
  ban: 'serverSettings.moderation.action.ban',
  ban_lifted: 'serverSettings.moderation.action.banLifted',
  kick: 'serverSettings.moderation.action.kick',
  mute: 'serverSettings.moderation.action.mute',
  unmute: 'serverSettings.moderation.action.unmute',
  move: 'serverSettings.moderation.action.move',
};

export function LogsTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const members = useServerStore((state) => state.members[serverId] ?? NO_MEMBERS);
  const logs = useModerationStore((state) => state.logs[serverId]);
  const loading = useModerationStore((state) => state.loading.has(`logs:${serverId}`));
  const [failed, setFailed] = useState(false);
  const [clearing, setClearing] = useState<string | null>(null);
  // Timeouts are judged against the moment the tab opened.
  const [now] = useState(() => Date.now());

  useEffect(() => {
    useModerationStore
      .getState()
      .loadLogs(serverId)
      .then(() => setFailed(false))
      .catch((error: unknown) => {
        setFailed(true);
        toast.error(errorMessage(error, 'serverSettings.auditLogLoadFailed'));
      });
  }, [serverId]);

  const active = members
    .filter((member) => isTimedOut(member, now))
    .sort((a, b) => Date.parse(a.timedOutUntil ?? '') - Date.parse(b.timedOutUntil ?? ''));

  const clear = async (member: ServerMember) => {
    setClearing(member.userId);
    try {
      await memberOperations.clearTimeout(serverId, member.userId);
      toast.success(t('serverSettings.moderation.clearTimeoutSuccess', { name: memberLabel(member) }));
      await useModerationStore
        .getState()
        .loadLogs(serverId)
        .catch(() => undefined);
    } catch (error) {
      toast.error(errorMessage(error, 'moderation.timeoutLiftFailed'));
    } finally {
      setClearing(null);
    }
  };

  return (
    <div className="moderation-tab">
      <section className="settings-card" aria-label={t('serverSettings.moderation.activeTitle')}>
        <h4>{t('serverSettings.moderation.activeTitle')}</h4>
        <p className="settings-card__body">{t('serverSettings.moderation.activeBody')}</p>
        {active.length === 0 ? (
          <p className="settings-card__body">{t('serverSettings.moderation.activeEmpty')}</p>
        ) : (
          <ul className="moderation-list">
            {active.map((member) => (
              <li key={member.userId} className="moderation-list__item">
                <span className="moderation-list__main">
                  <strong>{memberLabel(member)}</strong>
                  <span>
                    {t('serverSettings.moderation.expiresAt', { value: formatDateTime(member.timedOutUntil ?? '') })}
                  </span>
                </span>
                <button
                  type="button"
                  className="button"
                  disabled={clearing !== null}
                  onClick={() => void clear(member)}
                >
                  {clearing === member.userId
                    ? t('serverSettings.moderation.clearing')
                    : t('serverSettings.moderation.clearTimeout')}
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="settings-card" aria-label={t('serverSettings.moderation.logsTitle')}>
        <h4>{t('serverSettings.moderation.logsTitle')}</h4>
        <p className="settings-card__body">{t('serverSettings.moderation.logsBody')}</p>
        {!logs && loading && <p role="status">{t('serverSettings.moderation.logsLoading')}</p>}
        {!logs && failed && <p className="dialog__error">{t('serverSettings.auditLogLoadFailed')}</p>}
        {logs && logs.length === 0 && <p className="settings-card__body">{t('serverSettings.moderation.logsEmpty')}</p>}
        {/* A list held from an earlier visit stays readable while the fresh one loads, marked as such. */}
        {logs && loading && <p role="status">{t('serverSettings.moderation.logsLoading')}</p>}
        {logs && logs.length > 0 && (
          <ul
            className={loading ? 'moderation-list moderation-list--refreshing' : 'moderation-list'}
            aria-label={t('serverSettings.moderation.logsTitle')}
            aria-busy={loading}
          >
            {logs.map((entry) => (
              <li key={entry.id} className="moderation-list__item" data-testid="moderation-log-entry">
                <span className="moderation-list__main">
                  <strong>{ACTION_KEYS[entry.actionType] ? t(ACTION_KEYS[entry.actionType]) : entry.actionType}</strong>
                  <span>
                    {entry.actorDisplayName} -&gt; {entry.targetDisplayName}
                  </span>
                  <span className="moderation-list__meta">{formatDateTime(entry.createdAt)}</span>
                  {entry.reason && <span className="moderation-list__meta">{entry.reason}</span>}
                </span>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
