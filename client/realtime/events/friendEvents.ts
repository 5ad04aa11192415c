// Friendship changes reload the friends overview; a friendship may also bring a conversation.
import { asPayload, idField } from './hubPayloads';
import type { HubEventContext, HubEventHandler } from './hubEventContext';

/** Applies a fresh overview when the read succeeds; a failed read changes nothing. */
export function reloadFriendsOverview(context: HubEventContext): void {
  void context.reloads.friendsOverview().then((overview) => {
    if (overview) context.targets().friends?.applyOverview(overview);
  });
}

export function reloadConversationSummary(context: HubEventContext, conversationId: string): void {
  void context.reloads.conversationSummary(conversationId).then((summary) => {
    if (summary) context.targets().conversations?.upsertConversationSummary(summary);
  });
}

export const onFriendshipUpdated: HubEventHandler = (context, payload) => {
  reloadFriendsOverview(context);
  const event = asPayload(payload);
  const conversationId = event && idField(event, 'directConversationId');
  if (conversationId) reloadConversationSummary(context, conversationId);
};

export const onFriendshipRemoved: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const userId = event && idField(event, 'userId');
  if (userId) context.targets().friends?.removeFriend(userId);
  reloadFriendsOverview(context);
};

export const onUserBlockUpdated: HubEventHandler = (context) => reloadFriendsOverview(context);

export const onConversationUpdated: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const conversationId = event && idField(event, 'conversationId');
  if (conversationId) reloadConversationSummary(context, conversationId);
};
