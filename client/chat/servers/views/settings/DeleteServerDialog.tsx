// Deleting a server removes it for everyone, so the owner types its name before the button wakes.
import { useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { Dialog } from '../../../../ui/overlays/Dialog';
import { toast } from '../../../../ui/toasts/toastStore';
import { deletionConfirmed } from '../../serverActions';
import type { Server } from '../../serverRecords';
import type { RemovalOrigin } from './serverManagement';
import { serverManagement } from './sessionServerManagement';
import './serverDialogs.css';
import { DialogCancelButton } from '../../../../ui/overlays/DialogCancelButton';

export function DeleteServerDialog({
  server,
  origin,
  onClose,
}: {
  server: Server;
  origin: RemovalOrigin;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const confirmed = deletionConfirmed(typed, server.name);

  const remove = async () => {
    if (!confirmed || busy) return;
    setBusy(true);
    setError(null);
    try {
      await serverManagement.removeServer(server.id, 'delete', origin);
    } catch (failure) {
      const text = errorMessage(failure, 'serverManage.error.delete');
      setError(text);
      toast.error(text);
      setBusy(false);
      return;
    }
    toast.success(t('serverManage.success.delete'));
    onClose();
  };

  return (
    <Dialog
      kicker={t('serverManage.kicker')}
      title={t('serverManage.title.delete', { name: server.name })}
      description={`${t('serverManage.body.delete')} ${t('serverManage.detail.delete')}`}
      onClose={onClose}
      busy={busy}
      error={error}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button
            type="button"
            className="button button--danger"
            onClick={() => void remove()}
            disabled={!confirmed || busy}
          >
            {busy ? t('common.deleting') : t('serverManage.action.delete')}
          </button>
        </>
      }
    >
      <label>
        {t('serverManage.confirmLabel')}
        <input
          value={typed}
          autoFocus
          disabled={busy}
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              void remove();
            }
          }}
        />
      </label>
      <p className="server-dialog__hint">{t('serverManage.confirmHint', { name: server.name })}</p>
    </Dialog>
  );
}
