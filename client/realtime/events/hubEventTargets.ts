// The stores hub events change, seen from the hub side. Each area's store satisfies its part;
// an area that is not loaded yet leaves its part out and its events change nothing there.
import type {
  ChannelMessage,
  ChannelReadState,
  ConversationMessage,
  ConversationSummary,
  FriendsOverview,
  PresenceStatus,
  Reaction,
  User,
} from '../../account/records';
import type { ClientNotification } from '../../account/records/notifications';
import type { VoiceParticipant } from '../../account/records/voiceParticipant';

/** New profile values of one user; `username` only when the event carried one. */
export interface ProfilePatch {
  displayName: string;
  avatarUrl: string | null;
  username?: string;
}

export interface ChannelMessagesTarget {
  hasMessage(channelId: string, messageId: string): boolean;
  holdsMessages(channelId: string): boolean;
  appendMessage(message: ChannelMessage): void;
  /** Replaces the channel's history (oldest first); older pages load before the first. */
  replaceMessages(channelId: string, messages: readonly ChannelMessage[], hasMore: boolean): void;
  updateMessage(message: ChannelMessage): void;
  setMessageReactions(channelId: string, messageId: string, reactions: Reaction[]): void;
  deleteMessage(channelId: string, messageId: string): void;
  /** Author fields of every message by the user, reply previews quoting them, reply targets. */
  updateAuthorProfile(userId: string, patch: ProfilePatch): void;
}

export interface ReadStateTarget {
  /** The channel on screen and whether its view shows the newest message. */
  viewport(): { channelId: string | null; atBottom: boolean };
  incrementFromMessage(channelId: string, messageId: string, createdAt: string): void;
  /** Fresh counts for a server's text channels (a channel without a snapshot has none unread). */
  applyServerSnapshots(textChannelIds: readonly string[], snapshots: readonly ChannelReadState[]): void;
}

export interface ConversationsTarget {
  activeConversationId(): string | null;
  hasMessage(conversationId: string, messageId: string): boolean;
  holdsMessages(conversationId: string): boolean;
  appendMessage(message: ConversationMessage): void;
  /** Replaces the conversation's history (oldest first); older pages load before the first. */
  replaceMessages(conversationId: string, messages: readonly ConversationMessage[], hasMore: boolean): void;
  updateMessage(message: ConversationMessage): void;
  setMessageReactions(conversationId: string, messageId: string, reactions: Reaction[]): void;
  deleteMessage(conversationId: string, messageId: string): void;
  upsertConversationSummary(summary: ConversationSummary): void;
  /** Members of summaries, last messages and messages by the user, reply previews. */
  updateUserProfile(userId: string, patch: ProfilePatch): void;
}

export interface ServerChannelRef {
  id: string;
  type: 'text' | 'voice';
}

export interface ServersTarget {
  activeServerId(): string | null;
  activeChannelId(): string | null;
  activeTextChannelId(): string | null;
  /** The channels held for a server; empty when the server is not loaded. */
  channelsOf(serverId: string): readonly ServerChannelRef[];
  selectChannel(channelId: string | null): void;
  selectTextChannel(channelId: string | null): void;
  /** Runs the server snapshot load; rejects when it fails. */
  reloadServer(serverId: string): Promise<void>;
  updateMemberStatus(userId: string, status: PresenceStatus): void;
  updateMemberProfile(userId: string, patch: ProfilePatch): void;
  updateMemberMute(serverId: string, userId: string, isMuted: boolean): void;
  updateMemberTextMute(serverId: string, userId: string, isTextMuted: boolean): void;
  updateMemberTimeout(serverId: string, userId: string, timedOutUntil: string | null): void;
  /** The name of a server the user holds, or null when it is not (or no longer) held. */
  serverName(serverId: string): string | null;
  /** Drops the server and everything held for it; clears the active selection when it was active. */
  removeServer(serverId: string): void;
}

export interface FriendsTarget {
  updateFriendStatus(userId: string, status: PresenceStatus): void;
  /** The friend entry, requests, blocked lists and search results of the user. */
  updateUserProfile(userId: string, patch: ProfilePatch): void;
  removeFriend(userId: string): void;
  applyOverview(overview: FriendsOverview): void;
}

export interface NotificationCounts {
  unreadCount: number;
  channelTagCounts: Readonly<Record<string, number>>;
}

export interface NotificationsTarget {
  has(notificationId: string): boolean;
  counts(): NotificationCounts;
  upsertNotification(notification: ClientNotification): void;
  markNotificationAsRead(notificationId: string): void;
  markConversationNotificationsAsRead(conversationId: string): void;
  applyCountsSnapshot(unreadCount: number, channelTagCounts: Readonly<Record<string, number>>): void;
  /** Offers the record as a desktop notification when the window is in the background. */
  offerDesktopNotification(notification: ClientNotification): void;
}

/** The user's own voice session (join, leave, forced moves), owned by the voice area. */
export interface VoiceSessionTarget {
  leaveVoice(): Promise<void>;
  joinVoiceChannel(channelId: string): Promise<void>;
  applyServerMute(serverId: string, isMuted: boolean): void;
  refreshConversationParticipants(conversationId: string): Promise<void>;
  /** Answers a call invitation: shows the conversation and joins its call. */
  answerConversationCall(conversationId: string): void;
  /** Shows a call invitation with its choices for as long as the call rings. */
  ringConversationCall(conversationId: string, message: string, actions: NoticeAction[]): void;
}

/** The voice store's room lists and live session, as hub roster events change them. */
export interface VoiceRosterTarget {
  activeScope(): 'channel' | 'conversation' | null;
  activeChannelId(): string | null;
  activeConversationId(): string | null;
  upsertChannelParticipant(channelId: string, participant: VoiceParticipant): void;
  removeChannelParticipant(channelId: string, userId: string): void;
  upsertConversationParticipant(conversationId: string, participant: VoiceParticipant): void;
  removeConversationParticipant(conversationId: string, userId: string): void;
  addParticipant(participant: VoiceParticipant): void;
  removeParticipant(userId: string): void;
  updateUserProfile(userId: string, patch: { displayName: string; avatarUrl: string | null }): void;
}

export interface AuthTarget {
  currentUserId(): string | null;
  updateUser(partial: Partial<User>): void;
  logout(): Promise<void>;
}

export interface NoticeAction {
  label: string;
  run(): void;
}

export interface NoticeTarget {
  info(message: string, actions?: NoticeAction[]): void;
  error(message: string): void;
}

export interface HubEventTargets {
  auth: AuthTarget;
  notices: NoticeTarget;
  voice: VoiceRosterTarget;
  messages?: ChannelMessagesTarget;
  readState?: ReadStateTarget;
  conversations?: ConversationsTarget;
  servers?: ServersTarget;
  friends?: FriendsTarget;
  notifications?: NotificationsTarget;
  voiceSession?: VoiceSessionTarget;
}
