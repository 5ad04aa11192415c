// What a timeline's rows need for their actions: the scope and what the user may do there. A row
// outside any provider (tests, previews) offers only Reply.
import { createContext, useContext } from 'react';
import type { MessageActionScope } from '../messageActionScope';

export interface MessageActionsValue {
  scope: MessageActionScope;
  currentUserId: string | null;
  mayManageMessages: boolean;
  mayAddReactions: boolean;
  mayManageReactions: boolean;
  /** The server of a channel timeline, where authors open their member popout and menu. */
  serverId?: string;
}

export const MessageActionsContext = createContext<MessageActionsValue | null>(null);

export function useMessageActions(): MessageActionsValue | null {
  return useContext(MessageActionsContext);
}
