// The dialogs the message actions open (delete, report, who reacted), drawn once per timeline
// outside the rows so they outlive the hover bar that opened them.
import { useState } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { ConfirmDialog } from '../../../ui/overlays/ConfirmDialog';
import { Dialog } from '../../../ui/overlays/Dialog';
import { DialogCancelButton } from '../../../ui/overlays/DialogCancelButton';
import { deleteMessage, REPORT_REASON_LIMIT, reportMessage } from '../messageActions';
import { useMessageActionStore } from '../messageActionStore';
import { ReactionDetailsDialog } from './ReactionDetailsDialog';
import { useMessageActions } from './MessageActionsContext';
import './messageActions.css';

function ReportDialog({ onSend, onClose }: { onSend: (reason: string) => Promise<boolean>; onClose: () => void }) {
  const { t } = useI18n();
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const send = async () => {
    setBusy(true);
    const done = await onSend(reason);
    setBusy(false);
    if (done) onClose();
  };
  return (
    <Dialog
      title={t('chat.action.report')}
      description={t('chat.reportPrompt')}
      onClose={onClose}
      busy={busy}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button type="button" className="button button--danger" onClick={() => void send()} disabled={busy}>
            {t('chat.reportSend')}
          </button>
        </>
      }
    >
      <label className="message-report">
        <span className="message-report__label">{t('chat.reportReasonLabel')}</span>
        <textarea
          className="message-report__input"
          value={reason}
          maxLength={REPORT_REASON_LIMIT}
          rows={3}
          autoFocus
          onChange={(event) => setReason(event.target.value)}
        />
        <span className="message-report__hint">
          {reason.length} / {REPORT_REASON_LIMIT}
        </span>
      </label>
    </Dialog>
  );
}

export function MessageActionDialogs() {
  const { t } = useI18n();
  const context = useMessageActions();
  const dialog = useMessageActionStore((state) => state.dialog);
  if (!context || !dialog || dialog.scopeKey !== context.scope.key) return null;
  const { scope } = context;
  const close = () => useMessageActionStore.getState().closeDialog();

  switch (dialog.kind) {
    case 'delete':
      return (
        <ConfirmDialog
          title={t('chat.action.delete')}
          message={t('chat.deleteConfirm')}
          confirmLabel={t('common.delete')}
          busyLabel={t('common.deleting')}
          danger
          onConfirm={() => deleteMessage(scope, dialog.messageId)}
          onClose={close}
        />
      );
    case 'report':
      return <ReportDialog onSend={(reason) => reportMessage(scope, dialog.messageId, reason)} onClose={close} />;
    case 'reactionDetails':
      return (
        <ReactionDetailsDialog
          context={context}
          messageId={dialog.messageId}
          reactionKey={dialog.reactionKey}
          onClose={close}
        />
      );
  }
}
