import { useI18n } from '../../foundation/i18n';
import { useExternalLinkStore } from '../../chat/links/externalLinkStore';
import '../../ui/overlays/dialog.css';

export function ExternalLinkDialog() {
  const { t } = useI18n();
  const request = useExternalLinkStore((state) => state.request);
  const opening = useExternalLinkStore((state) => state.opening);
  const failed = useExternalLinkStore((state) => state.failed);
  const cancel = useExternalLinkStore((state) => state.cancel);
  const confirm = useExternalLinkStore((state) => state.confirm);
  if (!request) return null;
  return (
    <div className="dialog-backdrop" onClick={cancel}>
      <div
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="external-link-title"
        onClick={(event) => event.stopPropagation()}
      >
        <p className="dialog__kicker">{t('externalLink.modal.kicker')}</p>
        <h2 id="external-link-title" className="dialog__title">{t('externalLink.modal.title')}</h2>
        <p className="dialog__body">{t('externalLink.modal.body')}</p>
        <div className="dialog__link">
          <strong>{request.title ?? request.host ?? t('externalLink.modal.defaultTitle')}</strong>
          <span>{request.host}</span>
          <code>{request.url}</code>
        </div>
        {failed && <p className="dialog__error" role="alert">{t('externalLink.error.openFailed')}</p>}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={cancel} disabled={opening}>
            {t('common.cancel')}
          </button>
          <button type="button" className="button" onClick={() => void confirm()} disabled={opening} autoFocus>
            {t(opening ? 'externalLink.modal.opening' : 'externalLink.modal.open')}
          </button>
        </div>
      </div>
    </div>
  );
}
