// Creating a category at a chosen top-level place, or renaming one (Enter saves).
import { useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { Dialog } from '../../../../ui/overlays/Dialog';
import { channelEditing } from '../../channelEditing';
import type { ChannelCategory } from '../../serverRecords';
import { DialogCancelButton } from '../../../../ui/overlays/DialogCancelButton';
import { formSubmitLabelKey } from './formSubmitLabel';

export type CategoryFormMode = { kind: 'create'; index: number } | { kind: 'edit'; category: ChannelCategory };

export function CategoryFormDialog({
  serverId,
  mode,
  onClose,
}: {
  serverId: string;
  mode: CategoryFormMode;
  onClose(): void;
}) {
  const { t } = useI18n();
  const creating = mode.kind === 'create';
  const [name, setName] = useState(creating ? '' : mode.category.name);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    if (name.trim() === '' || busy) return;
    setBusy(true);
    setError(null);
    try {
      if (mode.kind === 'create') await channelEditing.createCategory(serverId, name, mode.index);
      else await channelEditing.updateCategory(serverId, mode.category.id, name);
      onClose();
    } catch (failure) {
      setError(
        errorMessage(failure, creating ? 'channelSidebar.createCategoryFailed' : 'channelSidebar.updateCategoryFailed'),
      );
      setBusy(false);
    }
  };

  return (
    <Dialog
      kicker={t('channelSidebar.modal.categoryKicker')}
      title={creating ? t('channelSidebar.modal.createCategoryTitle') : mode.category.name}
      description={creating ? t('channelSidebar.modal.createCategoryBody') : t('channelSidebar.modal.editBodyCategory')}
      onClose={onClose}
      busy={busy}
      error={error}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button type="submit" form="category-form" className="button" disabled={busy || name.trim() === ''}>
            {t(formSubmitLabelKey(creating, busy))}
          </button>
        </>
      }
    >
      <form
        id="category-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <label>
          {t('channelSidebar.modal.nameLabel')}
          <input
            className="channel-form__input"
            value={name}
            placeholder={t('channelSidebar.modal.categoryNamePlaceholder')}
            disabled={busy}
            required
            autoFocus
            onChange={(event) => setName(event.target.value)}
          />
        </label>
      </form>
    </Dialog>
  );
}
