// The card shown while the workspace gets ready after sign-in.
import { useI18n } from '../../foundation/i18n';
import './workspace.css';

export function LoadingCard() {
  const { t } = useI18n();
  return (
    <section className="loading-card" role="status" aria-live="polite">
      <div className="loading-card__inner">
        <p className="loading-card__kicker">{t('app.page.loading.kicker')}</p>
        <h1>{t('app.page.loading.title')}</h1>
        <p>{t('app.page.loading.body')}</p>
        <div className="progress progress--indeterminate">
          <div className="progress__fill" />
        </div>
        <p className="loading-card__status">{t('app.page.loading.status')}</p>
      </div>
    </section>
  );
}
