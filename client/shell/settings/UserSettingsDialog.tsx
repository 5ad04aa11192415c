// The user settings dialog: a side list of tabs and the chosen tab's page. The server tab shows
// only while a server is active; when the active server goes away the dialog moves to profile.
import { useEffect, type ReactNode } from 'react';
import { useServerStore } from '../../chat/servers/serverStore';
import { useI18n } from '../../foundation/i18n';
import { Dialog } from '../../ui/overlays/Dialog';
import { AudioTab } from './audio/AudioTab';
import { ProfileTab } from './ProfileTab';
import { ServerTab } from './ServerTab';
import { signOut } from '../session/signOut';
import { useSettingsDialogStore, type SettingsTab } from './settingsDialogStore';
import './settingsDialog.css';

const TAB_LABELS: Record<SettingsTab, string> = {
  profile: 'settings.nav.profile',
  server: 'settings.nav.server',
  audio: 'settings.nav.audio',
};

const TAB_PAGES: Record<SettingsTab, () => ReactNode> = {
  profile: () => <ProfileTab />,
  server: () => <ServerTab />,
  audio: () => <AudioTab />,
};

export function UserSettingsDialog() {
  const tab = useSettingsDialogStore((state) => state.tab);
  if (tab === null) return null;
  return <OpenSettingsDialog tab={tab} />;
}

function OpenSettingsDialog({ tab }: { tab: SettingsTab }) {
  const { t } = useI18n();
  const hasActiveServer = useServerStore((state) => state.activeServerId !== null);
  const { showTab, close } = useSettingsDialogStore.getState();
  useEffect(() => {
    if (tab === 'server' && !hasActiveServer) showTab('profile');
  }, [tab, hasActiveServer, showTab]);

  const tabs: SettingsTab[] = hasActiveServer ? ['profile', 'server', 'audio'] : ['profile', 'audio'];
  return (
    <Dialog
      kicker={t('settings.kicker')}
      title={t('settings.title')}
      size="wide"
      className="settings-dialog"
      onClose={close}
    >
      <div className="settings-dialog__layout">
        <nav className="settings-dialog__nav" aria-label={t('settings.title')}>
          {tabs.map((entry) => (
            <button
              key={entry}
              type="button"
              className="settings-dialog__tab"
              aria-current={entry === tab ? 'page' : undefined}
              onClick={() => showTab(entry)}
            >
              {t(TAB_LABELS[entry])}
            </button>
          ))}
          <button type="button" className="settings-dialog__sign-out" onClick={() => void signOut()}>
            {t('common.signOut')}
          </button>
          <button type="button" className="settings-dialog__close" onClick={close}>
            {t('settings.close')}
          </button>
        </nav>
        <div className="settings-dialog__page">{TAB_PAGES[tab]()}</div>
      </div>
    </Dialog>
  );
}
