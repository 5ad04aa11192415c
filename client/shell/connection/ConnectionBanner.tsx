// Shown while signed in and the live connection is not up; offers a manual reconnect.
import { useState } from 'react';
import { useI18n } from '../../foundation/i18n';
import { restartRealtime } from '../../account/session';
import './connectionBanner.css';

export type BannerHubStatus = 'connected' | 'connecting' | 'disconnected' | 'error';

export function ConnectionBanner({ status }: { status: BannerHubStatus }) {
  const { t } = useI18n();
  const [reconnecting, setReconnecting] = useState(false);
  if (status === 'connected') return null;
  const connecting = status === 'connecting';
  const busy = connecting || reconnecting;
  const reconnect = () => {
    setReconnecting(true);
    restartRealtime().finally(() => setReconnecting(false));
  };
  return (
    <div className={`connection-banner connection-banner--${connecting ? 'sync' : 'offline'}`} role="status">
      <span className="connection-banner__tag">{connecting ? 'sync' : 'offline'}</span>
      <div className="connection-banner__text">
        <strong>{t(connecting ? 'connection.reconnectingTitle' : 'connection.disconnectedTitle')}</strong>
        <span>{t(connecting ? 'connection.reconnectingBody' : 'connection.disconnectedBody')}</span>
      </div>
      <button type="button" className="button button--secondary" disabled={busy} onClick={reconnect}>
        {t(busy ? 'connection.connecting' : 'connection.reconnect')}
      </button>
    </div>
  );
}
