import { useI18n } from '../../foundation/i18n';
import type { LegalDocument } from '../../account/records';
import '../../ui/overlays/dialog.css';

export function LegalDocumentDialog({ document, onClose }: { document: LegalDocument; onClose: () => void }) {
  const { t } = useI18n();
  return (
    <div className="dialog-backdrop" onClick={onClose}>
      <div
        className="dialog dialog--document"
        role="dialog"
        aria-modal="true"
        aria-labelledby="legal-document-title"
        onClick={(event) => event.stopPropagation()}
      >
        {document.eyebrow && <p className="dialog__kicker">{document.eyebrow}</p>}
        <h2 id="legal-document-title" className="dialog__title">{document.title}</h2>
        {document.summary && <p className="dialog__body">{document.summary}</p>}
        <p className="legal__version">{t('login.legal.version', { version: document.version, value: document.updatedAt })}</p>
        {document.sections.map((section, index) => (
          <section key={index} className="legal__section">
            {section.title && <h3>{section.title}</h3>}
            {section.paragraphs.map((paragraph, position) => (
              <p key={position}>{paragraph}</p>
            ))}
            {section.bullets.length > 0 && (
              <ul>
                {section.bullets.map((bullet, position) => (
                  <li key={position}>{bullet}</li>
                ))}
              </ul>
            )}
          </section>
        ))}
        <div className="dialog__actions">
          <button type="button" className="button" onClick={onClose} autoFocus>
            {t('common.close')}
          </button>
        </div>
      </div>
    </div>
  );
}
