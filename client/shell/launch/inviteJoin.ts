// Joining an invite that arrived by launch address or deep link: join, open the server, tell the
// user. The invites area may replace this with its fuller flow through `registerInviteOpener`.
import { errorBody, errorMessage, inviteApi, serverApi } from '../../account/api';
import { t } from '../../foundation/i18n';
import { toast } from '../toasts/toastStore';
import { openServer } from '../workspace/workspaceStartup';

export async function joinInvite(code: string): Promise<void> {
  try {
    const server = await inviteApi.join(code);
    await openServer(server).catch(() => undefined);
    toast.success(t('app.invite.accepted'));
  } catch (error) {
    if (errorBody(error)?.code !== 'invites.already_member') {
      toast.error(errorMessage(error, 'app.invite.openFailed'));
      throw error;
    }
    try {
      const preview = await inviteApi.get(code);
      const server = await serverApi.getServer(preview.serverId);
      await openServer(server).catch(() => undefined);
      toast.info(t('app.invite.alreadyOpened'));
    } catch (lookupError) {
      console.warn('[app] invite lookup failed', lookupError);
      toast.error(t('app.invite.openFailed'));
      throw lookupError;
    }
  }
}
