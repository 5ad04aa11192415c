// Saving an attachment with the session's service, host bridge and toasts.
import { errorMessage } from '../../../account/api';
import { hostErrorText, isInsideHost, saveAttachment as saveThroughHostOrBrowser } from '../../../foundation/host';
import { toast } from '../../../ui/toasts/toastStore';
import type { MessageAttachment } from '../messageRecords';
import { attachmentAccess, type AttachmentOwner } from './attachmentAccess';
import { saveAttachment } from './attachmentSaving';

export function saveStoredAttachment(owner: AttachmentOwner, attachment: MessageAttachment): Promise<void> {
  return saveAttachment(attachment.fileName, {
    freshUrl: () => attachmentAccess.freshUrl(owner, attachment),
    save: saveThroughHostOrBrowser,
    insideHost: isInsideHost,
    describeServiceError: (error, fallbackKey) => errorMessage(error, fallbackKey),
    describeHostError: hostErrorText,
    notify: toast,
  });
}
