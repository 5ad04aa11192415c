// Shows whichever server-level dialog is open (mounted once by the workspace).
import { useEffect } from 'react';
import { InviteDialog } from '../../../invites/views/InviteDialog';
import { useServerStore } from '../../serverStore';
import { DeleteServerDialog } from './DeleteServerDialog';
import { LeaveServerDialog } from './LeaveServerDialog';
import { useServerDialogsStore } from './serverDialogsStore';
import { ServerSettingsDialog } from './ServerSettingsDialog';

export function ServerDialogs() {
  const open = useServerDialogsStore((state) => state.open);
  const close = useServerDialogsStore((state) => state.close);
  const server = useServerStore((state) =>
    open ? state.servers.find((entry) => entry.id === open.serverId) : undefined,
  );
  const gone = open !== null && server === undefined;

  // A server that is gone (removed elsewhere, or just left) takes its dialog with it.
  useEffect(() => {
    if (gone) close();
  }, [gone, close]);

  if (!open || !server) return null;
  switch (open.kind) {
    case 'settings':
      return (
        <ServerSettingsDialog key={`${server.id}:${open.tab ?? ''}`} server={server} tab={open.tab} onClose={close} />
      );
    case 'leave':
      return <LeaveServerDialog server={server} origin={open.origin} onClose={close} />;
    case 'delete':
      return <DeleteServerDialog server={server} origin={open.origin} onClose={close} />;
    case 'invite':
      return <InviteDialog server={server} onClose={close} />;
  }
}
