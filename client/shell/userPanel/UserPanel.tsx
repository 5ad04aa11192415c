// The user's own card at the end of the bottom rail: avatar, name, presence (with sign-out in its
// menu) and link quality.
import { useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useAuthStore } from '../../account/session';
import { applyPresencePreference, LatencyIndicator, StatusControl } from '../../realtime';
import { useI18n } from '../../foundation/i18n';
import { useServerStore } from '../../chat/servers/serverStore';
import { useSettingsDialogStore } from '../settings/settingsDialogStore';
import { signOut } from '../session/signOut';
import { useConversationStore } from '../../chat/conversations/conversationStore';
import { LinkBadgeBars } from '../../voice/views/LinkBadgeBars';
import { voiceBadge } from '../../voice/views/linkQuality';
import { UserShareControls } from '../../voice/views/UserShareControls';
import { UserVoiceControls } from '../../voice/views/UserVoiceControls';
import { voiceLocation, voiceLocationText } from '../../voice/views/voiceLocation';
import { useVoiceStore } from '../../voice/voiceStore';
import './userPanel.css';

export function UserPanel() {
  const { language, t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const [failedAvatar, setFailedAvatar] = useState<string | null>(null);
  const voice = useVoiceStore(
    useShallow((state) => ({
      activeScope: state.activeScope,
      activeChannelId: state.activeChannelId,
      activeConversationId: state.activeConversationId,
      connecting: state.connecting,
      connectionQuality: state.connectionQuality,
      lineState: state.lineState,
    })),
  );
  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);
  const conversations = useConversationStore((state) => state.summaries);
  if (!user) return null;
  const location = voiceLocation(voice, servers, channels, conversations);
  const name = user.displayName || user.username;
  // While the line is down the panel says so before the room's name, which may be cut short.
  const locationText = location
    ? [voice.lineState === 'open' ? null : t('voice.view.chipReconnecting'), voiceLocationText(location)].filter(Boolean).join(' • ')
    : null;

  return (
    <section className={location ? 'user-panel user-panel--in-voice' : 'user-panel'} aria-label={name}>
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
        <StatusControl
          voiceLocation={locationText}
          onChoose={(value) => void applyPresencePreference(value)}
          onSignOut={() => void signOut()}
        />
      </div>
      {location && <UserVoiceControls />}
      <UserShareControls />
      <span className="user-panel__latency" data-testid="latency-indicator">
        <LatencyIndicator />
      </span>
      <span className="user-panel__latency">
        <LinkBadgeBars badge={voiceBadge(voice)} testId="voice-link-badge" />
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
