// The events the service pushes and the handler of each, registered on every new connection
// before it starts.
import type { HubConnectionLike } from '../connection/hubConnection';
import { onConversationUpdated, onFriendshipRemoved, onFriendshipUpdated, onUserBlockUpdated } from './friendEvents';
import type { HubEventContext, HubEventHandler } from './hubEventContext';
import {
  onConversationMessageCreated,
  onConversationMessageDeleted,
  onConversationMessageReactionUpdated,
  onConversationMessageUpdated,
  onMessageDeleted,
  onMessageReactionUpdated,
  onMessageUpdated,
  onNewMessage,
} from './messageEvents';
import { onNotificationCountsUpdated, onNotificationCreated } from './notificationEvents';
import { onFriendPresenceChanged, onPresenceChanged } from './presenceEvents';
import { onUserProfileUpdated } from './profileEvents';
import {
  onPlatformAccessRevoked,
  onServerBanStateChanged,
  onServerChanged,
  onServerMuteStateChanged,
  onServerRemoved,
  onServerTextMuteStateChanged,
  onServerTimeoutStateChanged,
} from './serverEvents';
import { onConversationTypingStarted, onTypingStarted } from './typingEvents';
import {
  onConversationVoicePingReceived,
  onConversationVoiceStateChanged,
  onVoiceChannelMoveRequested,
  onVoiceStateChanged,
} from './voiceEvents';

export const HUB_EVENT_HANDLERS: Readonly<Record<string, HubEventHandler>> = {
  NewMessage: onNewMessage,
  MessageUpdated: onMessageUpdated,
  MessageReactionUpdated: onMessageReactionUpdated,
  MessageDeleted: onMessageDeleted,
  TypingStarted: onTypingStarted,
  PresenceChanged: onPresenceChanged,
  FriendPresenceChanged: onFriendPresenceChanged,
  UserProfileUpdated: onUserProfileUpdated,
  FriendshipUpdated: onFriendshipUpdated,
  FriendshipRemoved: onFriendshipRemoved,
  UserBlockUpdated: onUserBlockUpdated,
  ChannelLayoutChanged: onServerChanged,
  ServerRolesChanged: onServerChanged,
  ServerMembersChanged: onServerChanged,
  ServerUpdated: onServerChanged,
  ServerRemoved: onServerRemoved,
  PlatformAccessRevoked: onPlatformAccessRevoked,
  ServerMuteStateChanged: onServerMuteStateChanged,
  VoiceChannelMoveRequested: onVoiceChannelMoveRequested,
  ServerTextMuteStateChanged: onServerTextMuteStateChanged,
  ServerTimeoutStateChanged: onServerTimeoutStateChanged,
  ServerBanStateChanged: onServerBanStateChanged,
  NotificationCreated: onNotificationCreated,
  NotificationCountsUpdated: onNotificationCountsUpdated,
  ConversationUpdated: onConversationUpdated,
  ConversationMessageCreated: onConversationMessageCreated,
  ConversationMessageUpdated: onConversationMessageUpdated,
  ConversationMessageReactionUpdated: onConversationMessageReactionUpdated,
  ConversationMessageDeleted: onConversationMessageDeleted,
  ConversationTypingStarted: onConversationTypingStarted,
  VoiceStateChanged: onVoiceStateChanged,
  ConversationVoiceStateChanged: onConversationVoiceStateChanged,
  ConversationVoicePingReceived: onConversationVoicePingReceived,
};

export function registerHubEvents(connection: HubConnectionLike, context: HubEventContext): void {
  for (const [event, handler] of Object.entries(HUB_EVENT_HANDLERS)) {
    connection.on(event, (payload: unknown) => {
      // One faulty store must not stop the events that follow.
      try {
        handler(context, payload);
      } catch (error) {
        context.warn(`[signalr] handling ${event} failed`, error);
      }
    });
  }
}
