// The workspace rail ("Choose server"): home, one button per server, and the add button. Arrow
// keys move between the buttons; a server's context menu offers settings, deletion or leaving.
import { useRef, useState } from 'react';
import { useAuthStore } from '../../account/session';
import { useReadStateStore } from '../../chat/messages/readStateStore';
import { useServerDialogsStore } from '../../chat/servers/views/settings/serverDialogsStore';
import { useServerStore } from '../../chat/servers/serverStore';
import { useI18n } from '../../foundation/i18n';
import { ContextMenu, type MenuItem } from '../../ui/overlays/ContextMenu';
import type { MenuPoint } from '../../ui/overlays/menuPlacement';
import { navigation } from '../../chat/navigation/appNavigation';
import { useWorkspaceStore } from '../../foundation/app/workspaceStore';
import { useAddServerDialogStore } from './addServer/addServerDialogStore';
import { badgeText, homeBadgeCount } from './homeBadge';
import { ProductMark } from './ProductMark';
import { railMenuEntries, type RailMenuEntry } from './serverRailMenu';
import { ServerRailButton } from './ServerRailButton';
import './workspaceRail.css';

const MENU_LABELS: Record<RailMenuEntry, string> = {
  settings: 'serverSidebar.menu.settings',
  delete: 'serverSidebar.menu.delete',
  leave: 'serverSidebar.menu.leave',
};

const NEXT_KEYS: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

/** Opening from the rail fails quietly: the server stays selected and can be opened again. */
const openServer = (serverId: string) => void navigation.openServer(serverId).catch(() => undefined);

export function WorkspaceRail({ unreadNotifications }: { unreadNotifications: number }) {
  const { t } = useI18n();
  const servers = useServerStore((state) => state.servers);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const mode = useWorkspaceStore((state) => state.activeWorkspace);
  const channelCounts = useReadStateStore((state) => state.counts);
  const channelsByServer = useServerStore((state) => state.channels);
  const [menu, setMenu] = useState<{ serverId: string; at: MenuPoint } | null>(null);
  const railRef = useRef<HTMLElement>(null);
  // One tab stop for the whole rail (the last focused button, else the marked one); arrows move.
  const [focusedItem, setFocusedItem] = useState<string | null>(null);

  // Keyboard users continue from the server whose menu they closed (a dialog opened from the
  // menu gives focus back there too).
  const serverButton = (serverId: string) =>
    Array.from(railRef.current?.querySelectorAll<HTMLElement>('[data-rail-item]') ?? []).find(
      (button) => button.dataset.testid === `rail-server-${serverId}`,
    );

  const badge = badgeText(homeBadgeCount(unreadNotifications, channelCounts, channelsByServer));
  const itemKeys = ['rail-home', ...servers.map((server) => `rail-server-${server.id}`), 'rail-add'];
  const markedItem = mode === 'server' && activeServerId !== null ? `rail-server-${activeServerId}` : 'rail-home';
  const tabStop = [focusedItem, markedItem].find((key) => key !== null && itemKeys.includes(key)) ?? 'rail-home';
  const tabIndexOf = (key: string) => (key === tabStop ? 0 : -1);

  const onKeyDown = (event: React.KeyboardEvent<HTMLElement>) => {
    const items = Array.from(event.currentTarget.querySelectorAll<HTMLElement>('[data-rail-item]'));
    const current = items.indexOf(document.activeElement as HTMLElement);
    if (current < 0) return;
    const step = NEXT_KEYS[event.key];
    const next =
      step !== undefined ? (current + step + items.length) % items.length
      : event.key === 'Home' ? 0
      : event.key === 'End' ? items.length - 1
      : -1;
    if (next < 0) return;
    event.preventDefault();
    items[next]?.focus();
  };

  return (
    <nav
      ref={railRef}
      className="workspace-rail"
      aria-label={t('serverSidebar.dockLabel')}
      onKeyDown={onKeyDown}
      onFocus={(event) => {
        const key = (event.target as HTMLElement).dataset.testid;
        if (key && itemKeys.includes(key)) setFocusedItem(key);
      }}
    >
      <button
        type="button"
        className={mode === 'friends' ? 'rail-button rail-button--home rail-button--active' : 'rail-button rail-button--home'}
        data-testid="rail-home"
        data-rail-item=""
        tabIndex={tabIndexOf('rail-home')}
        aria-label={badge ? t('serverSidebar.homeUnreadAria', { count: badge }) : t('serverSidebar.homeAria')}
        aria-current={mode === 'friends' ? 'true' : undefined}
        title={t('serverSidebar.homeAria')}
        onClick={() => navigation.openHome()}
      >
        <ProductMark />
        {badge && (
          <span className="rail-badge" data-testid="rail-home-badge">
            {badge}
          </span>
        )}
      </button>
      <span className="workspace-rail__divider" aria-hidden="true" />
      <div className="workspace-rail__servers">
        {servers.map((server) => (
          <ServerRailButton
            key={server.id}
            server={server}
            active={mode === 'server' && server.id === activeServerId}
            tabIndex={tabIndexOf(`rail-server-${server.id}`)}
            onOpen={openServer}
            onMenu={(serverId, at) => setMenu({ serverId, at })}
          />
        ))}
      </div>
      <button
        type="button"
        className="rail-button rail-button--add"
        data-testid="rail-add"
        data-rail-item=""
        tabIndex={tabIndexOf('rail-add')}
        aria-label={t('serverSidebar.addServer')}
        title={t('serverSidebar.addServer')}
        onClick={() => useAddServerDialogStore.getState().openAddServer()}
      >
        <svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">
          <path d="M12 5v14M5 12h14" stroke="currentColor" strokeWidth="2.2" strokeLinecap="round" />
        </svg>
      </button>
      {menu && <ServerMenu serverId={menu.serverId} at={menu.at} onClose={() => setMenu(null)} returnFocus={() => serverButton(menu.serverId)} />}
    </nav>
  );
}

function ServerMenu({ serverId, at, onClose, returnFocus }: { serverId: string; at: MenuPoint; onClose: () => void; returnFocus: () => HTMLElement | undefined }) {
  const { t } = useI18n();
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId));
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  if (!server) return null;

  const dialogs = useServerDialogsStore.getState();
  const actions: Record<RailMenuEntry, () => void> = {
    settings: () => {
      openServer(serverId);
      dialogs.openServerSettings(serverId);
    },
    delete: () => dialogs.openDeleteServer(serverId, 'rail'),
    leave: () => dialogs.openLeaveServer(serverId, 'rail'),
  };
  const items: MenuItem[] = railMenuEntries({ server, currentUserId }).map((entry) => ({
    id: `server-${entry}`,
    label: t(MENU_LABELS[entry]),
    danger: entry !== 'settings',
    onSelect: actions[entry],
  }));
  return <ContextMenu label={server.name} at={at} items={items} onClose={onClose} returnFocus={returnFocus} />;
}
