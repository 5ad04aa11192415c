// Joining a server with a code from the add-server dialog: the joined server goes into the list
// and opens, so the user lands in it.
import { inviteApi } from '../../../account/api';
import { useServerStore } from '../../../chat/servers/serverStore';
import { navigation } from '../../../chat/navigation/appNavigation';
import { inviteCodeFromText } from '../../../chat/invites/inviteCodeText';

/** Joins the code in `text`; rejects with the service's error when the join fails. */
export async function joinServerFromText(text: string): Promise<void> {
  const code = inviteCodeFromText(text);
  if (code === null) return;
  const server = await inviteApi.join(code);
  useServerStore.getState().addServer(server);
  // A failed structure load still leaves the server listed and selected; the rail can retry.
  await navigation
    .openServer(server.id)
    .catch((error: unknown) => console.warn('[app] joined server could not be opened', error));
}
