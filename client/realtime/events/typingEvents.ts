// Typing announcements of others, in a channel or a conversation.
import { asPayload, idField, textField, type Payload } from './hubPayloads';
import type { HubEventHandler } from './hubEventContext';

function receive(context: Parameters<HubEventHandler>[0], event: Payload, scopeId: string | null): void {
  const userId = idField(event, 'userId');
  if (!scopeId || !userId) return;
  // The service announces typing to the whole group, the typist included; nobody is shown
  // their own typing.
  if (userId === context.targets().auth.currentUserId()) return;
  const username = textField(event, 'username') ?? '';
  context.typing.receive({
    channelId: scopeId,
    userId,
    username,
    displayName: textField(event, 'displayName') ?? username,
  });
}

export const onTypingStarted: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (event) receive(context, event, idField(event, 'channelId'));
};

export const onConversationTypingStarted: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (event) receive(context, event, idField(event, 'conversationId'));
};
