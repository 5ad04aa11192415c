// The invite dialog of the channel panel's server menu: a fresh 24-hour code (or a permanent one
// for those who manage invites), its expiry and limits, and buttons that copy the code or link.
import { useEffect } from 'react';
import { useAuthStore } from '../../../account/session';
import { webOrigin } from '../../../foundation/config/endpoints';
import { formatDateTime, useI18n } from '../../../foundation/i18n';
import { Dialog } from '../../../ui/overlays/Dialog';
import { hasServerPermission } from '../../servers/permissions';
import type { Server } from '../../servers/serverRecords';
import { useInviteDialogStore } from '../inviteDialogStore';
import { inviteWebLink } from '../inviteLinks';
import { CopyButton } from './CopyButton';
import './inviteDialog.css';

export function InviteDialog({ server, onClose }: { server: Server; onClose: () => void }) {
  const { t, language } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const mayCreate = hasServerPermission(server, userId, 'CreateInvites');
  const mayManage = hasServerPermission(server, userId, 'ManageInvites');
  const { permanent, preparing, invite, error } = useInviteDialogStore();

  useEffect(() => {
    useInviteDialogStore.getState().open(server.id, mayCreate);
    return () => useInviteDialogStore.getState().close();
    // One invite per opening; permission changes while open do not create another.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [server.id]);

  const link = invite ? inviteWebLink(webOrigin(), language, invite.code) : null;
  return (
    <Dialog
      kicker={t('inviteModal.kicker')}
      title={server.name}
      description={mayCreate ? t(mayManage ? 'inviteModal.manageBody' : 'inviteModal.createOnlyBody') : t('inviteModal.noPermission')}
      onClose={onClose}
      busy={preparing}
      error={error}
      actions={
        <button type="button" className="button button--secondary" onClick={onClose} disabled={preparing}>
          {t('inviteModal.closeWindow')}
        </button>
      }
    >
      {mayCreate && (
        <div className="invite-dialog">
          {mayManage && (
            <label className="invite-dialog__toggle switch-row">
              <span>
                <strong>{t('inviteModal.toggleTitle')}</strong>
                <small>{t('inviteModal.toggleBody')}</small>
              </span>
              <input
                type="checkbox"
                role="switch"
                checked={permanent}
                disabled={preparing}
                onChange={(event) => useInviteDialogStore.getState().setPermanent(event.target.checked)}
              />
            </label>
          )}
          <p className="invite-dialog__label">{t('inviteModal.codeLabel')}</p>
          <p className="invite-dialog__code" data-testid="invite-code">
            {invite?.code ?? t('inviteModal.preparingCode')}
          </p>
          <p className="invite-dialog__expiry">
            {invite === null
              ? t('inviteModal.preparingBody')
              : invite.expiresAt
                ? t('inviteModal.expiryAt', { value: formatDateTime(invite.expiresAt, language) })
                : t('inviteModal.expiryUnlimited')}
          </p>
          {invite && (
            <p className="invite-dialog__chips">
              <span className="invite-dialog__chip">{t(invite.expiresAt ? 'inviteModal.chip24h' : 'inviteModal.chipUnlimited')}</span>
              <span className="invite-dialog__chip">
                {invite.maxUses ? t('inviteModal.maxUses', { count: invite.maxUses }) : t('inviteModal.unlimitedUses')}
              </span>
            </p>
          )}
          <p className="invite-dialog__label">{t('inviteModal.linkLabel')}</p>
          <p className="invite-dialog__link" data-testid="invite-link">
            {link ?? t('inviteModal.preparingLink')}
          </p>
          <div className="invite-dialog__copy">
            <CopyButton text={link} label={t('serverSettings.invites.copyLink')} />
            <CopyButton text={invite?.code ?? null} label={t('serverSettings.invites.copyCode')} />
          </div>
        </div>
      )}
    </Dialog>
  );
}
