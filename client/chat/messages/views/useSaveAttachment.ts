// The save action of one attachment and whether it is running, for buttons that show "Saving...".
import { useCallback, useEffect, useRef, useState } from 'react';
import type { AttachmentOwner } from '../attachments/attachmentAccess';
import { saveStoredAttachment } from '../attachments/saveStoredAttachment';
import type { MessageAttachment } from '../messageRecords';

export function useSaveAttachment(owner: AttachmentOwner, attachment: MessageAttachment) {
  const [saving, setSaving] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const save = useCallback(async () => {
    setSaving(true);
    try {
      await saveStoredAttachment(owner, attachment);
    } finally {
      if (mounted.current) setSaving(false);
    }
  }, [owner, attachment]);
  return { saving, save };
}
