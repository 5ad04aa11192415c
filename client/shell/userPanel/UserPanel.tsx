// The user's own card at the end of the bottom rail: avatar, name, presence and link quality.
import { useState } from 'react';
import { useAuthStore } from '../../account/session';
import { applyPresencePreference, LatencyIndicator, StatusControl } from '../../realtime';
import { useI18n } from '../../foundation/i18n';
import { useServerStore } from '../../chat/servers/serverStore';
import { useSettingsDialogStore } from '../settings/settingsDialogStore';
import './userPanel.css';

export function UserPanel() {
  const { language, t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const [failedAvatar, setFailedAvatar] = useState<string | null>(null);
  if (!user) return null;
  const name = user.displayName || user.username;

  return (
    <section className="user-panel" aria-label={name}>
      <span className="user-panel__avatar" aria-hidden="true">
        {user.avatarUrl && user.avatarUrl !== failedAvatar ? (
          <img src={user.avatarUrl} alt="" onError={() => setFailedAvatar(user.avatarUrl)} />
        ) : (
          (Array.from(name)[0] ?? '').toLocaleUpperCase(language)
        )}
      </span>
      <div className="user-panel__identity">
        <span className="user-panel__name" title={name}>
          {name}
        </span>
        <StatusControl onChoose={(value) => void applyPresencePreference(value)} />
      </div>
      <span className="user-panel__latency" data-testid="latency-indicator">
        <LatencyIndicator />
      </span>
      <button
        type="button"
        className="user-panel__button"
        aria-label={t('common.settings')}
        title={t('common.settings')}
        onClick={() => useSettingsDialogStore.getState().open('audio', useServerStore.getState().activeServerId !== null)}
      >
        <SettingsMark />
      </button>
    </section>
  );
}

function SettingsMark() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
      <path d="M6.9 1h2.2l.4 1.9 1.3.6 1.7-1 1.5 1.5-1 1.7.6 1.3 1.9.4v2.2l-1.9.4-.6 1.3 1 1.7-1.5 1.5-1.7-1-1.3.6-.4 1.9H6.9l-.4-1.9-1.3-.6-1.7 1-1.5-1.5 1-1.7-.6-1.3L.5 9.1V6.9l1.9-.4.6-1.3-1-1.7 1.5-1.5 1.7 1 1.3-.6zM8 5.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5z" />
    </svg>
  );
}
