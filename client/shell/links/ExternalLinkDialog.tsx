import { useI18n } from '../../foundation/i18n';
import { useExternalLinkStore } from '../../chat/links/externalLinkStore';
import { Dialog } from '../../ui/overlays/Dialog';

export function ExternalLinkDialog() {
  const { t } = useI18n();
  const request = useExternalLinkStore((state) => state.request);
  const opening = useExternalLinkStore((state) => state.opening);
  const failed = useExternalLinkStore((state) => state.failed);
  const cancel = useExternalLinkStore((state) => state.cancel);
  const confirm = useExternalLinkStore((state) => state.confirm);
  if (!request) return null;
  return (
    <Dialog
      kicker={t('externalLink.modal.kicker')}
      title={t('externalLink.modal.title')}
      description={t('externalLink.modal.body')}
      onClose={cancel}
      busy={opening}
      error={failed ? t('externalLink.error.openFailed') : null}
      actions={
        <>
          <button type="button" className="button button--secondary" onClick={cancel} disabled={opening}>
            {t('common.cancel')}
          </button>
          <button type="button" className="button" onClick={() => void confirm()} disabled={opening} autoFocus>
            {t(opening ? 'externalLink.modal.opening' : 'externalLink.modal.open')}
          </button>
        </>
      }
    >
      <div className="dialog__link">
        <strong>{request.title ?? request.host ?? t('externalLink.modal.defaultTitle')}</strong>
        <span>{request.host}</span>
        <code>{request.url}</code>
      </div>
    </Dialog>
  );
}
