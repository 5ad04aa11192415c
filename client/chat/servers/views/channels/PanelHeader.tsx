// The top of the channel panel: the server's banner, icon (or initials), name and its menu, then
// the toolbar with the add buttons for those who may create channels.
import { useI18n } from '../../../../foundation/i18n';
import { serverInitials } from '../../serverInitials';
import type { Server } from '../../serverRecords';

export interface PanelHeaderProps {
  server: Server;
  mayCreate: boolean;
  onOpenMenu(at: { x: number; y: number }): void;
  onAddChannel(): void;
  onAddCategory(): void;
}

export function PanelHeader({ server, mayCreate, onOpenMenu, onAddChannel, onAddCategory }: PanelHeaderProps) {
  const { t, language } = useI18n();
  const banner = server.backgroundUrl ? { backgroundImage: `url("${encodeURI(server.backgroundUrl)}")` } : undefined;
  return (
    <>
      <header
        className={banner ? 'channel-panel__header channel-panel__header--banner' : 'channel-panel__header'}
        style={banner}
      >
        {server.iconUrl ? (
          <img className="channel-panel__icon" src={server.iconUrl} alt="" />
        ) : (
          <span className="channel-panel__icon channel-panel__icon--initials" aria-hidden="true">
            {serverInitials(server.name, language)}
          </span>
        )}
        <h2 className="channel-panel__name">{server.name}</h2>
        <button
          type="button"
          className="channel-panel__menu-button"
          aria-label={t('channelSidebar.serverMenuAria', { name: server.name })}
          aria-haspopup="menu"
          data-testid="channel-panel-menu"
          onClick={(event) => {
            const box = event.currentTarget.getBoundingClientRect();
            onOpenMenu({ x: box.left, y: box.bottom + 4 });
          }}
        >
          <svg width="16" height="16" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
            <path d="M3.5 6 8 10.5 12.5 6z" />
          </svg>
        </button>
      </header>
      <div className="channel-panel__toolbar">
        <span className="channel-panel__toolbar-title">{t('channelSidebar.toolbar.channels')}</span>
        {mayCreate && (
          <>
            <button
              type="button"
              className="channel-panel__tool"
              onClick={onAddChannel}
              aria-label={t('channelSidebar.toolbar.addChannel')}
              title={t('channelSidebar.toolbar.addChannel')}
              data-testid="channel-panel-add-channel"
            >
              <svg width="14" height="14" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
                <path d="M7 2h2v5h5v2H9v5H7V9H2V7h5z" />
              </svg>
            </button>
            <button
              type="button"
              className="channel-panel__tool"
              onClick={onAddCategory}
              aria-label={t('channelSidebar.toolbar.addCategory')}
              title={t('channelSidebar.toolbar.addCategory')}
              data-testid="channel-panel-add-category"
            >
              <svg width="14" height="14" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
                <path d="M1 3h5l1.5 1.5H15V14H1zm6 4v2H5v1.5h2v2h1.5v-2h2V9h-2V7z" />
              </svg>
            </button>
          </>
        )}
      </div>
    </>
  );
}
