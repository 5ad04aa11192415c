// Joining an invite that arrived by launch address or deep link: join, open the server, tell the
// user. Invite cards in messages join through the same flow (`installChat` registers it).
import { errorBody, errorMessage, inviteApi, serverApi } from '../../account/api';
import { useServerStore } from '../servers/serverStore';
import { t } from '../../foundation/i18n';
import { toast } from '../../ui/toasts/toastStore';
import { openServer, workspaceStartupSettled } from '../../account/workspace/workspaceStartup';

export async function joinInvite(code: string): Promise<void> {
  try {
    const server = await inviteApi.join(code);
    await workspaceStartupSettled();
    // Listed first: the workspace shows only servers it knows, so an unlisted one would open blank.
    useServerStore.getState().addServer(server);
    await openServer(server).catch(() => undefined);
    toast.success(t('app.invite.accepted'));
  } catch (error) {
    if (errorBody(error)?.code !== 'invites.already_member') {
      toast.error(errorMessage(error, 'app.invite.openFailed'));
      throw error;
    }
    try {
      const preview = await inviteApi.get(code);
      await workspaceStartupSettled();
      const server =
        useServerStore.getState().servers.find((listed) => listed.id === preview.serverId) ??
        (await serverApi.getServer(preview.serverId));
      useServerStore.getState().addServer(server);
      await openServer(server).catch(() => undefined);
      toast.info(t('app.invite.alreadyOpened'));
    } catch (lookupError) {
      console.warn('[app] invite lookup failed', lookupError);
      toast.error(t('app.invite.openFailed'));
      throw lookupError;
    }
  }
}
