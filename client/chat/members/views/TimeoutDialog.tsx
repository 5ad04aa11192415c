// Timing a member out: a preset or a custom end time, and an optional reason.
import { useState } from 'react';
import { errorMessage } from '../../../account/api';
import { useI18n } from '../../../foundation/i18n';
import { Dialog } from '../../../ui/overlays/Dialog';
import { DialogCancelButton } from '../../../ui/overlays/DialogCancelButton';
import { toast } from '../../../ui/toasts/toastStore';
import { memberLabel } from '../../servers/serverRecords';
import { memberOperations } from '../sessionMembers';
import { DEFAULT_TIMEOUT_PRESET, TIMEOUT_PRESETS, defaultCustomEnd, timeoutRequest } from '../timeoutChoice';
import type { ModerationDialogProps } from './RemovalDialogs';

export function TimeoutDialog({ serverId, member, onClose }: ModerationDialogProps) {
  const { t } = useI18n();
  const name = memberLabel(member);
  const [preset, setPreset] = useState<string>(DEFAULT_TIMEOUT_PRESET);
  const [customEnd, setCustomEnd] = useState('');
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const choose = (value: string) => {
    setPreset(value);
    if (value === 'custom' && !customEnd) setCustomEnd(defaultCustomEnd());
  };

  const submit = async () => {
    const request = timeoutRequest(preset, customEnd, reason);
    if (!request) {
      setError(t('moderation.dialog.timeoutInvalid'));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await memberOperations.applyTimeout(serverId, member.userId, request);
      toast.success(t('moderation.toast.timeoutApplied', { name }));
      onClose();
    } catch (failure) {
      setError(errorMessage(failure, 'moderation.timeoutApplyFailed'));
      setBusy(false);
    }
  };

  return (
    <Dialog
      kicker={t('moderation.dialog.kicker')}
      title={t('moderation.dialog.timeoutTitle')}
      description={t('moderation.dialog.timeoutBody', { name })}
      onClose={onClose}
      busy={busy}
      error={error}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button type="button" className="button button--danger" disabled={busy} onClick={() => void submit()}>
            {busy ? t('moderation.dialog.timeoutBusy') : t('moderation.menu.timeoutApply')}
          </button>
        </>
      }
    >
      <div className="moderation-dialog__presets" role="radiogroup" aria-label={t('moderation.dialog.timeoutTitle')}>
        {TIMEOUT_PRESETS.map((entry) => (
          <button
            key={entry.value}
            type="button"
            role="radio"
            aria-checked={preset === entry.value}
            className={
              preset === entry.value
                ? 'moderation-dialog__preset moderation-dialog__preset--active'
                : 'moderation-dialog__preset'
            }
            disabled={busy}
            onClick={() => choose(entry.value)}
          >
            {t(entry.labelKey)}
          </button>
        ))}
      </div>
      {preset === 'custom' && (
        <label className="moderation-dialog__field">
          <span>{t('moderation.dialog.timeoutCustomEnd')}</span>
          <input
            type="datetime-local"
            value={customEnd}
            disabled={busy}
            onChange={(event) => setCustomEnd(event.target.value)}
          />
        </label>
      )}
      <label className="moderation-dialog__field">
        <span>{t('moderation.dialog.reason')}</span>
        <textarea
          value={reason}
          maxLength={512}
          placeholder={t('moderation.dialog.timeoutReasonPlaceholder')}
          disabled={busy}
          onChange={(event) => setReason(event.target.value)}
        />
      </label>
    </Dialog>
  );
}
