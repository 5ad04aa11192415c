// Renames a group (its owner only): the name is required after trimming, at most 64 characters.
import { useState } from 'react';
import type { ConversationSummary } from '../../../account/records';
import { useI18n } from '../../../foundation/i18n';
import { Dialog } from '../../../shell/overlays/Dialog';
import { DialogCancelButton } from '../../../shell/overlays/DialogCancelButton';
import { renameGroup } from '../friendsOperations';

const MAX_NAME_LENGTH = 64;

export function RenameGroupDialog({ summary, onClose }: { summary: ConversationSummary; onClose: () => void }) {
  const { t } = useI18n();
  const [name, setName] = useState(summary.name ?? '');
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    setBusy(true);
    const done = await renameGroup(summary.id, name);
    setBusy(false);
    if (done) onClose();
  };
  return (
    <Dialog
      kicker={t('social.rename.kicker')}
      title={t('social.rename.title')}
      description={t('social.rename.body')}
      onClose={onClose}
      busy={busy}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button type="button" className="button" disabled={busy || name.trim() === ''} onClick={() => void submit()}>
            {busy ? t('social.rename.saving') : t('social.rename.submit')}
          </button>
        </>
      }
    >
      <input
        className="field__input"
        value={name}
        maxLength={MAX_NAME_LENGTH}
        aria-label={t('social.rename.placeholder')}
        placeholder={t('social.rename.placeholder')}
        onChange={(event) => setName(event.target.value)}
      />
    </Dialog>
  );
}
