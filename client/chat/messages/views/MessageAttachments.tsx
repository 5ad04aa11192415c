// A message's attachments: images as thumbnails that open the preview, other files with their
// size and a save button.
import { memo, useEffect, useState } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { formatFileSize } from '../../composer/fileSize';
import { attachmentAccess, type AttachmentOwner } from '../attachments/attachmentAccess';
import { useImagePreviewStore } from '../attachments/imagePreviewStore';
import type { MessageAttachment } from '../messageRecords';
import { SaveAttachmentButton } from './SaveAttachmentButton';

export const MessageAttachments = memo(function MessageAttachments({
  owner,
  attachments,
}: {
  owner: AttachmentOwner;
  attachments: readonly MessageAttachment[];
}) {
  const { t } = useI18n();
  if (attachments.length === 0) return null;
  return (
    <ul className="message-attachments" aria-label={t('chat.attachmentsAria')}>
      {attachments.map((attachment) => (
        <li key={attachment.id} className="message-attachment">
          {attachment.isImage ? (
            <ImageAttachment owner={owner} attachment={attachment} />
          ) : (
            <FileAttachment owner={owner} attachment={attachment} />
          )}
        </li>
      ))}
    </ul>
  );
});

function ImageAttachment({ owner, attachment }: { owner: AttachmentOwner; attachment: MessageAttachment }) {
  const { t } = useI18n();
  const open = useImagePreviewStore((state) => state.open);
  const [src, setSrc] = useState(attachment.url);
  useEffect(() => {
    let current = true;
    void attachmentAccess.displayUrl(owner, attachment).then((url) => {
      if (current) setSrc(url);
    });
    return () => {
      current = false;
    };
  }, [owner, attachment]);
  return (
    <div className="image-attachment">
      <button
        type="button"
        className="image-attachment__thumbnail"
        aria-label={t('chat.imagePreviewButtonAria', { name: attachment.fileName })}
        onClick={() => open(owner, attachment)}
      >
        <img src={src} alt={attachment.fileName} loading="lazy" draggable={false} />
      </button>
      <span className="attachment-meta">
        <span className="attachment-meta__name">{attachment.fileName}</span>
        <span className="attachment-meta__size">{formatFileSize(attachment.sizeBytes)}</span>
      </span>
    </div>
  );
}

function FileAttachment({ owner, attachment }: { owner: AttachmentOwner; attachment: MessageAttachment }) {
  return (
    <div className="file-attachment">
      <span className="file-attachment__icon" aria-hidden="true">
        <svg viewBox="0 0 24 24" width="28" height="28">
          <path
            d="M6 2h8l5 5v15H6z M14 2v5h5"
            fill="none"
            stroke="currentColor"
            strokeWidth="1.6"
            strokeLinejoin="round"
          />
        </svg>
      </span>
      <span className="attachment-meta">
        <span className="attachment-meta__name">{attachment.fileName}</span>
        <span className="attachment-meta__size">{formatFileSize(attachment.sizeBytes)}</span>
      </span>
      <SaveAttachmentButton owner={owner} attachment={attachment} />
    </div>
  );
}
