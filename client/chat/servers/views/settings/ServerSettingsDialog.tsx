// The server settings dialog: a column of the tabs the user may use and the open tab beside it.
import { useState } from 'react';
import { useAuthStore } from '../../../../account/session';
import { useI18n } from '../../../../foundation/i18n';
import { Dialog } from '../../../../ui/overlays/Dialog';
import { InvitesTab } from '../../../invites/views/InvitesTab';
import type { SettingsTab } from '../../serverActions';
import type { Server } from '../../serverRecords';
import { PermissionsTab } from '../permissions/PermissionsTab';
import { RolesTab } from '../roles/RolesTab';
import { BansTab } from './BansTab';
import { EmojisTab } from './EmojisTab';
import { GeneralTab } from './GeneralTab';
import { LogsTab } from './LogsTab';
import { settingsTabs, TAB_LABEL_KEYS, tabHeadingKeys } from './settingsTabs';
import './serverSettings.css';
import { tabListKeys } from '../../../../ui/focus/tabKeys';

export function ServerSettingsDialog({ server, tab, onClose }: { server: Server; tab?: SettingsTab; onClose: () => void }) {
  const { t } = useI18n();
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const { tabs, initial } = settingsTabs({ server, currentUserId }, tab);
  const [chosen, setChosen] = useState<SettingsTab>(initial);
  // A tab that is no longer permitted (roles changed while open) gives way to the first one.
  const active = tabs.includes(chosen) ? chosen : initial;
  const heading = tabHeadingKeys(active);

  return (
    <Dialog
      size="wide"
      className="server-settings"
      kicker={t('serverSettings.modal.kicker')}
      title={server.name}
      description={t('serverSettings.modal.body', { name: server.name })}
      onClose={onClose}
    >
      <button type="button" className="server-settings__close" aria-label={t('serverSettings.modal.closeAria')} onClick={onClose}>
        ×
      </button>
      <div className="server-settings__layout">
        <nav className="server-settings__nav" role="tablist" aria-orientation="vertical" onKeyDown={tabListKeys(tabs, active, setChosen, 'vertical')}>
          {tabs.map((entry) => (
            <button
              key={entry}
              type="button"
              role="tab"
              id={`server-settings-tab-${entry}`}
              aria-selected={entry === active}
              tabIndex={entry === active ? 0 : -1}
              data-tab={entry}
              aria-controls="server-settings-panel"
              className={entry === active ? 'server-settings__tab server-settings__tab--active' : 'server-settings__tab'}
              onClick={() => setChosen(entry)}
            >
              {t(TAB_LABEL_KEYS[entry])}
            </button>
          ))}
        </nav>
        <section
          id="server-settings-panel"
          className="server-settings__panel"
          role="tabpanel"
          aria-labelledby={`server-settings-tab-${active}`}
        >
          <header className="server-settings__heading">
            <p className="server-settings__kicker">{t(heading.kicker)}</p>
            <h3>{t(heading.title)}</h3>
            <p>{t(heading.body)}</p>
          </header>
          <TabContent tab={active} server={server} onClose={onClose} />
        </section>
      </div>
    </Dialog>
  );
}

function TabContent({ tab, server, onClose }: { tab: SettingsTab; server: Server; onClose: () => void }) {
  switch (tab) {
    case 'general':
      return <GeneralTab server={server} onSaved={onClose} />;
    case 'permissions':
      return <PermissionsTab serverId={server.id} />;
    case 'roles':
      return <RolesTab serverId={server.id} />;
    case 'emojis':
      return <EmojisTab serverId={server.id} />;
    case 'logs':
      return <LogsTab serverId={server.id} />;
    case 'bans':
      return <BansTab serverId={server.id} />;
    case 'invites':
      return <InvitesTab server={server} />;
  }
}
