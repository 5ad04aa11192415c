// A yes/no question before a destructive action (delete a channel, leave a server, ...). The
// confirm button shows the busy text while the action runs; a failure is shown inside the dialog
// and the dialog stays open so the user can retry or cancel.
import { useState, type ReactNode } from 'react';
import { Dialog } from './Dialog';
import { DialogCancelButton } from './DialogCancelButton';

export interface ConfirmDialogProps {
  title: ReactNode;
  message: ReactNode;
  confirmLabel: ReactNode;
  busyLabel?: ReactNode;
  danger?: boolean;
  /** Resolves when done; a rejection's text (from the caller) is shown in the dialog. */
  onConfirm: () => Promise<void>;
  onClose: () => void;
  /** Turns a failure into the text shown; defaults to the error's message. */
  describeError?: (error: unknown) => string;
}

export function ConfirmDialog({
  title,
  message,
  confirmLabel,
  busyLabel,
  danger = false,
  onConfirm,
  onClose,
  describeError,
}: ConfirmDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const confirm = async () => {
    setBusy(true);
    setError(null);
    try {
      await onConfirm();
      onClose();
    } catch (failure) {
      setError(describeError ? describeError(failure) : failure instanceof Error ? failure.message : String(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog
      title={title}
      description={message}
      onClose={onClose}
      busy={busy}
      error={error}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button
            type="button"
            className={danger ? 'button button--danger' : 'button'}
            onClick={() => void confirm()}
            disabled={busy}
            autoFocus
          >
            {busy && busyLabel ? busyLabel : confirmLabel}
          </button>
        </>
      }
    />
  );
}
