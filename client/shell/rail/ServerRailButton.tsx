// One server in the rail: its icon or initials, its name as label, marked while it is on screen.
import { useState } from 'react';
import type { Server } from '../../chat/servers/serverRecords';
import { useI18n } from '../../foundation/i18n';
import type { MenuPoint } from '../../ui/overlays/menuPlacement';
import { serverInitials } from '../../chat/servers/serverInitials';

export interface ServerRailButtonProps {
  server: Server;
  active: boolean;
  /** 0 for the rail's one tab stop, -1 for the others. */
  tabIndex: number;
  onOpen(serverId: string): void;
  onMenu(serverId: string, at: MenuPoint): void;
}

export function ServerRailButton({ server, active, tabIndex, onOpen, onMenu }: ServerRailButtonProps) {
  const { language } = useI18n();
  // Remembers which address failed, so a newly uploaded icon is tried again.
  const [failedIcon, setFailedIcon] = useState<string | null>(null);
  const showIcon = Boolean(server.iconUrl) && server.iconUrl !== failedIcon;
  const initials = serverInitials(server.name, language);

  return (
    <button
      type="button"
      className={active ? 'rail-button rail-button--active' : 'rail-button'}
      data-testid={`rail-server-${server.id}`}
      data-rail-item=""
      tabIndex={tabIndex}
      // The initials on the button are part of its name, so they can be spoken to it.
      aria-label={showIcon ? server.name : `${server.name}, ${initials}`}
      aria-current={active ? 'true' : undefined}
      title={server.name}
      onClick={() => onOpen(server.id)}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(server.id, { x: event.clientX, y: event.clientY });
      }}
      onKeyDown={(event) => {
        // The keyboard's way to the same menu, opened beside the button.
        if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
          event.preventDefault();
          const box = event.currentTarget.getBoundingClientRect();
          onMenu(server.id, { x: box.left, y: box.top });
        }
      }}
    >
      {showIcon ? (
        <img className="rail-button__icon" src={server.iconUrl ?? undefined} alt="" onError={() => setFailedIcon(server.iconUrl ?? null)} />
      ) : (
        <span className="rail-button__initials" aria-hidden="true">
          {initials}
        </span>
      )}
    </button>
  );
}
