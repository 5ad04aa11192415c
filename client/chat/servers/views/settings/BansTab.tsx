// Server settings, Bans: every ban of the server with its author, state and reason; active ones
// can be lifted.
import { useEffect, useState } from 'react';
import { errorMessage } from '../../../../account/api';
import type { Ban } from '../../../../account/records';
import { formatDateTime, formatNumber, useI18n } from '../../../../foundation/i18n';
import { toast } from '../../../../ui/toasts/toastStore';
import { useModerationStore } from '../../../members/sessionMembers';

export function BansTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const bans = useModerationStore((state) => state.bans[serverId]);
  const loading = useModerationStore((state) => state.loading.has(`bans:${serverId}`));
  const [failed, setFailed] = useState(false);
  const [lifting, setLifting] = useState<string | null>(null);

  useEffect(() => {
    useModerationStore
      .getState()
      .loadBans(serverId)
      .then(() => setFailed(false))
      .catch((error: unknown) => {
        setFailed(true);
        toast.error(errorMessage(error, 'serverSettings.bansLoadFailed'));
      });
  }, [serverId]);

  const lift = async (ban: Ban) => {
    setLifting(ban.id);
    try {
      await useModerationStore.getState().liftBan(serverId, ban);
      toast.success(t('serverSettings.bans.liftSuccess', { name: ban.displayName }));
    } catch (error) {
      toast.error(errorMessage(error, 'serverSettings.banLiftFailed'));
    } finally {
      setLifting(null);
    }
  };

  const activeCount = bans?.filter((ban) => ban.isActive).length ?? 0;
  return (
    <section className="settings-card" aria-label={t('serverSettings.bans.title')}>
      <h4>
        {t('serverSettings.bans.title')} · {t('serverSettings.bans.activeCount', { count: formatNumber(activeCount) })}
      </h4>
      <p className="settings-card__body">{t('serverSettings.bans.body')}</p>
      {!bans && loading && <p role="status">{t('serverSettings.bans.loading')}</p>}
      {!bans && failed && <p className="dialog__error">{t('serverSettings.bansLoadFailed')}</p>}
      {bans && bans.length === 0 && <p className="settings-card__body">{t('serverSettings.bans.empty')}</p>}
      {bans && loading && <p role="status">{t('serverSettings.bans.loading')}</p>}
      {bans && bans.length > 0 && (
        <ul className={loading ? 'moderation-list moderation-list--refreshing' : 'moderation-list'} aria-busy={loading}>
          {bans.map((ban) => (
            <li key={ban.id} className="moderation-list__item" data-testid="ban-entry">
              <span className="moderation-list__main">
                <strong>{ban.displayName}</strong>
                <span className="moderation-list__meta">@{ban.username}</span>
                <span>{t('serverSettings.bans.createdBy', { value: ban.actorDisplayName })}</span>
                <span>
                  {t('serverSettings.bans.status', {
                    value: t(ban.isActive ? 'serverSettings.bans.statusActive' : 'serverSettings.bans.statusLifted'),
                  })}
                </span>
                <span className="moderation-list__meta">
                  {t('serverSettings.bans.createdAt', { value: formatDateTime(ban.createdAt) })}
                </span>
                {!ban.isActive && ban.liftedAt && (
                  <span className="moderation-list__meta">
                    {t('serverSettings.bans.liftedAt', { value: formatDateTime(ban.liftedAt) })}
                  </span>
                )}
                {ban.reason && <span>{t('serverSettings.bans.reason', { value: ban.reason })}</span>}
              </span>
              {ban.isActive ? (
                <button type="button" className="button" disabled={lifting !== null} onClick={() => void lift(ban)}>
                  {lifting === ban.id ? t('serverSettings.bans.lifting') : t('serverSettings.bans.lift')}
                </button>
              ) : (
                <span className="moderation-list__meta">{t('serverSettings.bans.archive')}</span>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
