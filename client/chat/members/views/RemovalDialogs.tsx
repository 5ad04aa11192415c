// Removing a member from the server: the kick confirmation and the ban dialog with its reason.
import { useState } from 'react';
import { errorMessage } from '../../../account/api';
import { useI18n } from '../../../foundation/i18n';
import { ConfirmDialog } from '../../../ui/overlays/ConfirmDialog';
import { Dialog } from '../../../ui/overlays/Dialog';
import { DialogCancelButton } from '../../../ui/overlays/DialogCancelButton';
import { toast } from '../../../ui/toasts/toastStore';
import { memberLabel, type ServerMember } from '../../servers/serverRecords';
import { memberOperations } from '../sessionMembers';

export interface ModerationDialogProps {
  serverId: string;
  member: ServerMember;
  onClose: () => void;
}

export function KickDialog({ serverId, member, onClose }: ModerationDialogProps) {
  const { t } = useI18n();
  const name = memberLabel(member);
  return (
    <ConfirmDialog
      title={t('moderation.dialog.kickTitle')}
      message={t('moderation.dialog.kickBody', { name })}
      confirmLabel={t('moderation.menu.kick')}
      busyLabel={t('moderation.dialog.kickBusy')}
      danger
      onConfirm={async () => {
        await memberOperations.kick(serverId, member.userId);
        toast.success(t('moderation.toast.kickSuccess', { name }));
      }}
      describeError={(error) => errorMessage(error, 'moderation.memberKickFailed')}
      onClose={onClose}
    />
  );
}

export function BanDialog({ serverId, member, onClose }: ModerationDialogProps) {
  const { t } = useI18n();
  const name = memberLabel(member);
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      await memberOperations.ban(serverId, member.userId, reason.trim() || null);
      toast.success(t('moderation.toast.banApplied', { name }));
      onClose();
    } catch (failure) {
      setError(errorMessage(failure, 'moderation.banApplyFailed'));
      setBusy(false);
    }
  };

  return (
    <Dialog
      kicker={t('moderation.dialog.kicker')}
      title={t('moderation.dialog.banTitle')}
      description={t('moderation.dialog.banBody', { name })}
      onClose={onClose}
      busy={busy}
      error={error}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button type="button" className="button button--danger" disabled={busy} onClick={() => void submit()}>
            {busy ? t('moderation.dialog.banBusy') : t('moderation.menu.ban')}
          </button>
        </>
      }
    >
      <label className="moderation-dialog__field">
        <span>{t('moderation.dialog.banReason')}</span>
        <textarea
          value={reason}
          maxLength={512}
          placeholder={t('moderation.dialog.banReasonPlaceholder')}
          onChange={(event) => setReason(event.target.value)}
          disabled={busy}
        />
      </label>
    </Dialog>
  );
}
