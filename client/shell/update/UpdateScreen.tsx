import { useI18n } from '../../foundation/i18n';
import { useUpdateStore } from './updateStore';
import './updateScreen.css';

/** The smallest filled share of the bar, so progress is visible from the first byte. */
const MIN_SHOWN_PERCENT = 8;

export function UpdateScreen() {
  const { t } = useI18n();
  const phase = useUpdateStore((state) => state.phase);
  const version = useUpdateStore((state) => state.version);
  const detail = useUpdateStore((state) => state.detail);
  const progress = useUpdateStore((state) => state.progress);
  const run = useUpdateStore((state) => state.run);
  const percent = progress === null ? null : Math.round(progress * 100);

  const title =
    phase === 'checking'
      ? t('app.updater.prepareTitle')
      : phase === 'error'
        ? t('app.updater.errorTitle')
        : t('app.updater.installingTitle', { version: version ?? '' });
  const meta =
    phase === 'checking'
      ? t('app.updater.metaChecking')
      : phase === 'error'
        ? t('app.updater.metaError')
        : percent === null
          ? t('app.updater.metaPreparing')
          : t('app.updater.metaProgress', { value: percent });

  return (
    <section className="update-screen" aria-labelledby="update-title">
      <div className="update-screen__card">
        <h1 id="update-title">{title}</h1>
        <p className="update-screen__detail">{detail}</p>
        <div
          className={`progress${percent === null ? ' progress--indeterminate' : ''}`}
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent ?? undefined}
        >
          <div
            className="progress__fill"
            style={percent === null ? undefined : { width: `${Math.max(percent, MIN_SHOWN_PERCENT)}%` }}
          />
        </div>
        <p className="update-screen__meta">{meta}</p>
        {phase === 'error' && (
          <button type="button" className="button" onClick={() => void run()}>
            {t('common.retry')}
          </button>
        )}
      </div>
    </section>
  );
}
