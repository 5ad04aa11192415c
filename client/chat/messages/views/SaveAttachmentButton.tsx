// "Save" inside the desktop host (its save dialog), "Download" in a browser; "Saving..." while
// the fresh address is fetched and the file written.
import { useI18n } from '../../../foundation/i18n';
import { isInsideHost } from '../../../foundation/host';
import type { AttachmentOwner } from '../attachments/attachmentAccess';
import type { MessageAttachment } from '../messageRecords';
import { useSaveAttachment } from './useSaveAttachment';

export function SaveAttachmentButton({ owner, attachment }: { owner: AttachmentOwner; attachment: MessageAttachment }) {
  const { t } = useI18n();
  const { saving, save } = useSaveAttachment(owner, attachment);
  return (
    <button
      type="button"
      className="button button--secondary attachment-save"
      disabled={saving}
      onClick={() => void save()}
    >
      {saving ? t('chat.savingFile') : isInsideHost() ? t('common.save') : t('common.download')}
    </button>
  );
}
