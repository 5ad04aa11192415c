// Asks before leaving a server; the user loses its channels until invited again.
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { ConfirmDialog } from '../../../../ui/overlays/ConfirmDialog';
import { toast } from '../../../../ui/toasts/toastStore';
import type { Server } from '../../serverRecords';
import type { RemovalOrigin } from './serverManagement';
import { serverManagement } from './sessionServerManagement';

export function LeaveServerDialog({
  server,
  origin,
  onClose,
}: {
  server: Server;
  origin: RemovalOrigin;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const leave = async () => {
    try {
      await serverManagement.removeServer(server.id, 'leave', origin);
    } catch (error) {
      toast.error(errorMessage(error, 'serverManage.error.leave'));
      throw error;
    }
    toast.success(t('serverManage.success.leave'));
  };
  return (
    <ConfirmDialog
      title={t('serverManage.title.leave', { name: server.name })}
      message={
        <>
          {t('serverManage.body.leave')} {t('serverManage.detail.leave')}
        </>
      }
      confirmLabel={t('serverManage.action.leave')}
      busyLabel={t('common.processing')}
      danger
      onConfirm={leave}
      onClose={onClose}
      describeError={(error) => errorMessage(error, 'serverManage.error.leave')}
    />
  );
}
