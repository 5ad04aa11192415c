// Server settings, Invites: what the user may do with invites, creating a 24-hour or permanent
// link, the latest link with copy buttons, and (for those who manage invites) every invite of
// the server with its creator, status and uses, each deletable.
import { useEffect, useState } from 'react';
import { errorMessage } from '../../../account/api';
import type { ServerInvite } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { webOrigin } from '../../../foundation/config/endpoints';
import { formatDateTime, useI18n } from '../../../foundation/i18n';
import { toast } from '../../../ui/toasts/toastStore';
import { hasServerPermission } from '../../servers/permissions';
import type { Server } from '../../servers/serverRecords';
import { inviteLifetime, inviteLifetimeText, inviteWebLink } from '../inviteLinks';
import { latestInvite, useInviteSettingsStore } from '../inviteSettingsStore';
import { CopyButton } from './CopyButton';
import './invitesTab.css';

type Access = 'createManage' | 'createOnly' | 'manageOnly';

const ACCESS_LABEL_KEYS: Readonly<Record<Access, string>> = {
  createManage: 'serverSettings.invites.access.createManage',
  createOnly: 'serverSettings.invites.access.createOnly',
  manageOnly: 'serverSettings.invites.access.manageOnly',
};

const ACCESS_BODY_KEYS: Readonly<Record<Access, string>> = {
  createManage: 'serverSettings.invites.createManageBody',
  createOnly: 'serverSettings.invites.createOnlyBody',
  manageOnly: 'serverSettings.invites.createNoPermission',
};

export function InvitesTab({ server }: { server: Server }) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const mayCreate = hasServerPermission(server, userId, 'CreateInvites');
  const mayManage = hasServerPermission(server, userId, 'ManageInvites');
  const access: Access = mayCreate ? (mayManage ? 'createManage' : 'createOnly') : 'manageOnly';
  const store = useInviteSettingsStore();
  const [permanent, setPermanent] = useState(false);
  const latest = latestInvite(store);

  useEffect(() => {
    useInviteSettingsStore.getState().open(server.id);
    return () => useInviteSettingsStore.getState().close();
  }, [server.id]);

  useEffect(() => {
    if (!mayManage) return;
    useInviteSettingsStore
      .getState()
      .loadHistory()
      .catch((error: unknown) => toast.error(errorMessage(error, 'serverSettings.invitesLoadFailed')));
  }, [server.id, mayManage]);

  const wantsPermanent = mayManage && permanent;
  const create = async () => {
    try {
      await useInviteSettingsStore.getState().create(wantsPermanent, mayManage);
      toast.success(t(wantsPermanent ? 'serverSettings.invites.createUnlimitedSuccess' : 'serverSettings.invites.create24hSuccess'));
    } catch (error) {
      toast.error(errorMessage(error, 'serverSettings.inviteCreateFailed'));
    }
  };

  return (
    <div className="invites-tab">
      <section className="settings-card" aria-label={t('serverSettings.invites.createTitle')}>
        <h4>
          {t('serverSettings.invites.createTitle')}
          <span className="chip" data-testid="invite-access">
            {t(ACCESS_LABEL_KEYS[access])}
          </span>
        </h4>
        <p className="settings-card__body">{t(ACCESS_BODY_KEYS[access])}</p>
        {mayCreate && mayManage && (
          <label className="invites-tab__switch switch-row">
            <span>
              <strong>{t('serverSettings.invites.unlimitedTitle')}</strong>
              <small>{t('serverSettings.invites.unlimitedBody')}</small>
            </span>
            <input
              type="checkbox"
              role="switch"
              checked={permanent}
              disabled={store.creating}
              onChange={(event) => setPermanent(event.target.checked)}
            />
          </label>
        )}
        {mayCreate && (
          <div className="settings-card__actions">
            <button type="button" className="button" disabled={store.creating} onClick={() => void create()}>
              {store.creating
                ? t('serverSettings.invites.createBusy')
                : t(wantsPermanent ? 'serverSettings.invites.createUnlimited' : 'serverSettings.invites.create24h')}
            </button>
          </div>
        )}
      </section>
      <LatestLinkCard invite={latest} mayCreate={mayCreate} />
      {mayManage && <InviteHistory />}
    </div>
  );
}

function LatestLinkCard({ invite, mayCreate }: { invite: ServerInvite | null; mayCreate: boolean }) {
  const { t, language } = useI18n();
  const link = invite ? inviteWebLink(webOrigin(), language, invite.code) : null;
  return (
    <section className="settings-card" aria-label={t('serverSettings.invites.latestLabel')}>
      <h4>{t('serverSettings.invites.latestLabel')}</h4>
      {invite && (
        <>
          <p className="invites-tab__code" data-testid="latest-invite-code">
            {invite.code}
          </p>
          <p className="invites-tab__link">{link}</p>
          <div className="invites-tab__buttons">
            <CopyButton text={link} label={t('serverSettings.invites.copyLink')} />
            <CopyButton text={invite.code} label={t('serverSettings.invites.copyCode')} />
          </div>
        </>
      )}
      {!mayCreate && <p className="settings-card__body">{t('serverSettings.invites.permissionHint')}</p>}
    </section>
  );
}

const MINUTE_MS = 60_000;

/** The time statuses are read against, moved on once a minute so "{minutes}m left" counts down. */
function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), MINUTE_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

function InviteHistory() {
  const { t, language } = useI18n();
  const invites = useInviteSettingsStore((state) => state.invites);
  const loading = useInviteSettingsStore((state) => state.loading);
  const deletingId = useInviteSettingsStore((state) => state.deletingId);
  const now = useMinuteClock();

  const remove = async (invite: ServerInvite) => {
    try {
      await useInviteSettingsStore.getState().remove(invite.id);
      toast.info(t('serverSettings.invites.deleteSuccess'));
    } catch (error) {
      toast.error(errorMessage(error, 'serverSettings.inviteDeleteFailed'));
    }
  };

  return (
    <section className="settings-card" aria-label={t('serverSettings.invites.historyTitle')}>
      <h4>{t('serverSettings.invites.historyTitle')}</h4>
      <p className="settings-card__body">{t('serverSettings.invites.historyBody')}</p>
      {invites === null && loading && <p role="status">{t('serverSettings.invites.loading')}</p>}
      {invites !== null && invites.length === 0 && <p className="settings-card__body">{t('serverSettings.invites.empty')}</p>}
      {invites !== null && invites.length > 0 && (
        <ul className="moderation-list">
          {invites.map((invite) => {
            const status = inviteLifetimeText(inviteLifetime(invite.expiresAt, now));
            return (
              <li key={invite.id} className="moderation-list__item" data-testid="invite-entry">
                <span className="moderation-list__main">
                  <strong className="invites-tab__entry-code">{invite.code}</strong>
                  <span>{t('serverSettings.invites.createdBy', { value: invite.creatorDisplayName })}</span>
                  <span>{t('serverSettings.invites.status', { value: t(status.key, status.params) })}</span>
                  <span>{t('serverSettings.invites.uses', { used: invite.useCount, max: invite.maxUses ?? null })}</span>
                  <span className="moderation-list__meta">
                    {t('serverSettings.invites.createdAt', { value: formatDateTime(invite.createdAt, language) })}
                  </span>
                </span>
                <span className="invites-tab__buttons">
                  <CopyButton
                    className="button button--secondary"
                    text={inviteWebLink(webOrigin(), language, invite.code)}
                    label={t('serverSettings.invites.linkShort')}
                  />
                  <CopyButton className="button button--secondary" text={invite.code} label={t('serverSettings.invites.codeShort')} />
                  <button
                    type="button"
                    className="button button--danger"
                    disabled={deletingId !== null}
                    onClick={() => void remove(invite)}
                  >
                    {deletingId === invite.id ? t('serverSettings.invites.deleteBusy') : t('serverSettings.invites.delete')}
                  </button>
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
