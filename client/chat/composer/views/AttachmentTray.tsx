// The files waiting to go out with the message: a thumbnail or icon, name, size and upload state
// per file; a failed file says why and offers to try again (finished files are not sent twice).
import { useI18n } from '../../../foundation/i18n';
import type { ComposerAttachment } from '../attachmentList';
import { formatFileSize } from '../fileSize';

export interface AttachmentTrayProps {
  attachments: readonly ComposerAttachment<File>[];
  sending: boolean;
  onRemove(id: string): void;
  onRetry(): void;
}

function FileIcon() {
  return (
    <svg
      width="24"
      height="28"
      viewBox="0 0 24 28"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinejoin="round"
    >
      <path d="M4 2h10l6 6v18H4z" />
      <path d="M14 2v6h6" />
    </svg>
  );
}

function statusText(attachment: ComposerAttachment<File>, t: (key: string) => string): string | null {
  switch (attachment.status) {
    case 'uploading':
      return t('chat.attachment.uploading');
    case 'uploaded':
      return t('chat.attachment.ready');
    case 'error':
      return attachment.error;
    default:
      return null;
  }
}

export function AttachmentTray({ attachments, sending, onRemove, onRetry }: AttachmentTrayProps) {
  const { t } = useI18n();
  if (attachments.length === 0) return null;
  return (
    <ul className="attachment-tray" aria-label={t('chat.attachments')}>
      {attachments.map((attachment) => {
        const status = statusText(attachment, t);
        return (
          <li
            key={attachment.id}
            className={`attachment-tray__item attachment-tray__item--${attachment.status}`}
            data-testid="composer-attachment"
            data-status={attachment.status}
            aria-label={attachment.file.name}
          >
            {attachment.previewUrl ? (
              <img className="attachment-tray__thumb" src={attachment.previewUrl} alt="" />
            ) : (
              <span className="attachment-tray__icon" aria-hidden="true">
                <FileIcon />
              </span>
            )}
            <span className="attachment-tray__text">
              <span className="attachment-tray__name">{attachment.file.name}</span>
              <span className="attachment-tray__meta">
                {formatFileSize(attachment.file.size)}
                {status && ` — ${status}`}
              </span>
              {attachment.status === 'error' && attachment.errorDetail && (
                <span className="attachment-tray__detail">{attachment.errorDetail}</span>
              )}
            </span>
            {attachment.status === 'error' && (
              <button type="button" className="attachment-tray__retry" disabled={sending} onClick={onRetry}>
                {t('common.retry')}
              </button>
            )}
            <button
              type="button"
              className="attachment-tray__remove"
              aria-label={t('chat.removeAttachment')}
              title={t('chat.removeAttachment')}
              disabled={sending}
              onClick={() => onRemove(attachment.id)}
            >
              ×
            </button>
          </li>
        );
      })}
    </ul>
  );
}
