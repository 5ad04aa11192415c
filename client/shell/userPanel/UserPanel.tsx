// The user's own card at the end of the bottom rail: avatar, name, presence and link quality.
import { useState } from 'react';
import { useAuthStore } from '../../account/session';
import { applyPresencePreference, LatencyIndicator, StatusControl } from '../../realtime';
import { useI18n } from '../../foundation/i18n';
import './userPanel.css';

export function UserPanel() {
  const { language } = useI18n();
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
    </section>
  );
}
