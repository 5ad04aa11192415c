// The full-window image preview: page scrolling locked, closed by Escape, the close button or a
// press outside the image; it fetches its own fresh address and offers the same save action.
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../../foundation/i18n';
import { attachmentAccess } from '../attachments/attachmentAccess';
import { useImagePreviewStore, type ImagePreview } from '../attachments/imagePreviewStore';
import { useOverlay } from '../../../ui/overlays/overlayLayer';
import { SaveAttachmentButton } from './SaveAttachmentButton';

export function ImagePreviewHost() {
  const preview = useImagePreviewStore((state) => state.preview);
  const close = useImagePreviewStore((state) => state.close);
  if (!preview) return null;
  return createPortal(<ImagePreviewDialog preview={preview} onClose={close} />, document.body);
}

function ImagePreviewDialog({ preview, onClose }: { preview: ImagePreview; onClose: () => void }) {
  const { t } = useI18n();
  const [src, setSrc] = useState<string | null>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  const frame = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let current = true;
    void attachmentAccess.displayUrl(preview.owner, preview.attachment).then((url) => {
      if (current) setSrc(url);
    });
    return () => {
      current = false;
    };
  }, [preview]);

  useOverlay(frame, { onClose, initialFocus: () => closeButton.current });
  useEffect(() => {
    const previousOverflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    return () => {
      document.body.style.overflow = previousOverflow;
    };
  }, []);

  return (
    <div
      ref={frame}
      className="image-preview"
      role="dialog"
      aria-modal="true"
      aria-label={t('chat.imagePreviewDialogAria')}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="image-preview__bar">
        <span className="image-preview__name">{preview.attachment.fileName}</span>
        <SaveAttachmentButton owner={preview.owner} attachment={preview.attachment} />
        <button ref={closeButton} type="button" className="button button--secondary" onClick={onClose}>
          {t('chat.imagePreviewClose')}
        </button>
      </div>
      {src === null ? (
        <p className="image-preview__loading" role="status">
          {t('chat.imageLoading')}
        </p>
      ) : (
        <img className="image-preview__image" src={src} alt={preview.attachment.fileName} />
      )}
    </div>
  );
}
