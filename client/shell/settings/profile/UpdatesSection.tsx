// App updates: the running version, "Check for updates", and a found release with its summary,
// its install button and the download's progress. The two buttons rest while either runs.
import { APP_VERSION, updaterSettings } from '../../../foundation/config/endpoints';
import { isInsideHost } from '../../../foundation/host';
import { formatDateTime, useI18n } from '../../../foundation/i18n';
import { formatByteSize } from '../../update/byteSize';
import { SettingsSection } from '../SettingsSection';
import { progressShare, updateSummary, useUpdateSectionStore } from './updateSection';

export function UpdatesSection() {
  const { t, language } = useI18n();
  const phase = useUpdateSectionStore((state) => state.phase);
  const available = useUpdateSectionStore((state) => state.available);
  const progress = useUpdateSectionStore((state) => state.progress);
  const { check, install } = useUpdateSectionStore.getState();
  const gateOn = isInsideHost() && updaterSettings() !== null;
  const share = progressShare(progress);

  const readDate = (value: string) => (Number.isNaN(Date.parse(value)) ? value : formatDateTime(value, language));
  return (
    <SettingsSection title={t('settings.profile.updatesTitle')}>
      <p className="settings-hint" data-testid="settings-app-version">
        {t('settings.profile.currentVersion', { version: APP_VERSION })}{' '}
        {gateOn ? t('settings.profile.updatesConfigured') : t('settings.profile.updatesNotConfigured')}
      </p>
      <div className="profile-settings__row">
        <button
          type="button"
          className="button button--secondary"
          disabled={phase !== 'idle'}
          onClick={() => void check()}
        >
          {phase === 'checking' ? t('settings.profile.checkingUpdates') : t('settings.profile.checkUpdates')}
        </button>
      </div>
      {available && (
        <div className="profile-settings__update" aria-live="polite">
          <strong>{t('settings.profile.availableUpdate', { version: available.version })}</strong>
          <p className="settings-hint">{updateSummary(available, readDate)}</p>
          <button type="button" className="button" disabled={phase !== 'idle'} onClick={() => void install()}>
            {phase === 'installing'
              ? t('settings.profile.installingUpdate')
              : t('settings.profile.installUpdate', { version: available.version })}
          </button>
          {phase === 'installing' && (
            <>
              <div
                className={`progress${share === null ? ' progress--indeterminate' : ''}`}
                role="progressbar"
                aria-label={t('settings.profile.installingUpdate')}
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={share === null ? undefined : Math.round(share * 100)}
              >
                <div
                  className="progress__fill"
                  style={share === null ? undefined : { width: `${Math.round(share * 100)}%` }}
                />
              </div>
              {progress && (
                <p className="settings-hint">
                  {progress.totalBytes
                    ? t('app.updater.downloadProgressWithTotal', {
                        downloaded: formatByteSize(progress.downloadedBytes),
                        total: formatByteSize(progress.totalBytes),
                      })
                    : t('app.updater.downloadProgress', { downloaded: formatByteSize(progress.downloadedBytes) })}
                </p>
              )}
            </>
          )}
        </div>
      )}
    </SettingsSection>
  );
}
