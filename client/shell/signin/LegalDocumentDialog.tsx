import { useI18n } from '../../foundation/i18n';
import type { LegalDocument } from '../../account/records';
import { Dialog } from '../../ui/overlays/Dialog';

export function LegalDocumentDialog({ document, onClose }: { document: LegalDocument; onClose: () => void }) {
  const { t } = useI18n();
  return (
    <Dialog
      className="dialog--document"
      kicker={document.eyebrow || undefined}
      title={document.title}
      description={document.summary || undefined}
      onClose={onClose}
      actions={
        <button type="button" className="button" onClick={onClose} autoFocus>
          {t('common.close')}
        </button>
      }
    >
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
    </Dialog>
  );
}
