// Which server's members name the mentions in a notification's text: the server of a channel
// message; none for conversation activity, whose timeline leaves mention tokens as written.
import type { ClientNotification } from '../../account/records/notifications';

export function mentionServerId(notification: Pick<ClientNotification, 'conversationId' | 'serverId'>): string | null {
  return notification.conversationId === null ? notification.serverId : null;
}
