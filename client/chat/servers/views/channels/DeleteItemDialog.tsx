// Asks before a channel or category is deleted; the service's refusal is shown in the dialog.
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { ConfirmDialog } from '../../../../ui/overlays/ConfirmDialog';
import type { LayoutItem } from '../../channelLayout';
import { channelEditing } from '../../channelEditing';

export function DeleteItemDialog({
  serverId,
  item,
  name,
  onClose,
}: {
  serverId: string;
  item: LayoutItem;
  name: string;
  onClose(): void;
}) {
  const { t } = useI18n();
  const isChannel = item.kind === 'channel';
  return (
    <ConfirmDialog
      title={t('channelSidebar.modal.deleteTitle', { name })}
      message={`${t(isChannel ? 'channelSidebar.modal.deleteBodyChannel' : 'channelSidebar.modal.deleteBodyCategory')} ${t('channelSidebar.modal.noUndo')}`}
      confirmLabel={t('common.delete')}
      busyLabel={t('common.deleting')}
      danger
      onConfirm={() => channelEditing.deleteItem(serverId, item)}
      onClose={onClose}
      describeError={(failure) =>
        errorMessage(failure, isChannel ? 'channelSidebar.deleteChannelFailed' : 'channelSidebar.deleteCategoryFailed')
      }
    />
  );
}
