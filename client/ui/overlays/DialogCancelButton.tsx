// The "Cancel" button of a dialog's actions: it closes the dialog, and is disabled while the
// dialog's action runs, like the dialog's other ways out.
import { useI18n } from '../../foundation/i18n';

export function DialogCancelButton({ onClose, busy = false }: { onClose: () => void; busy?: boolean }) {
  const { t } = useI18n();
  return (
    <button type="button" className="button button--secondary" onClick={onClose} disabled={busy}>
      {t('common.cancel')}
    </button>
  );
}
