// Message-side records as the service sends them. Kept to the fields the chat stores read; the
// account layer owns the full record set and these shapes stay assignable from it.

export interface MessageAttachment {
  id: string;
  fileName: string;
  contentType: string;
  sizeBytes: number;
  isImage: boolean;
  url: string;
}

export interface CustomEmojiRef {
  id: string;
  name: string;
  imageUrl: string;
  isAnimated: boolean;
  isExternal: boolean;
  sourceServerName?: string | null;
}

export interface MessageReaction {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji: string | null;
  customEmoji: CustomEmojiRef | null;
  count: number;
  reactedByCurrentUser: boolean;
}

export interface LinkPreview {
  url: string;
  title?: string | null;
  description?: string | null;
  siteName?: string | null;
  imageUrl?: string | null;
}

export interface ReplyReference {
  authorId: string;
  authorDisplayName: string;
  authorAvatarUrl?: string | null;
  content: string;
  isDeleted: boolean;
}

interface MessageBase {
  id: string;
  authorId: string;
  authorUsername: string;
  authorDisplayName: string;
  authorAvatarUrl?: string | null;
  content: string;
  createdAt: string;
  editedAt?: string | null;
  isDeleted: boolean;
  replyTo?: ReplyReference | null;
  attachments: MessageAttachment[];
  reactions: MessageReaction[];
  linkPreview?: LinkPreview | null;
}

export interface ChannelMessage extends MessageBase {
  channelId: string;
  pinnedAt?: string | null;
}

export interface ConversationMessage extends MessageBase {
  conversationId: string;
}

/** Any message the list operations handle; both kinds share identity and author fields. */
export type AnyMessage = ChannelMessage | ConversationMessage;

export interface MessagePage<M extends AnyMessage = ChannelMessage> {
  messages: M[];
  hasMore: boolean;
  oldestId?: string | null;
}

export interface MessageContextPage<M extends AnyMessage = ChannelMessage> {
  messages: M[];
  hasOlder: boolean;
  messageId: string;
}

export interface ChannelReadState {
  channelId: string;
  unreadCount: number;
  firstUnreadAt?: string | null;
  firstUnreadMessageId?: string | null;
  lastReadAt?: string | null;
  lastReadMessageId?: string | null;
}

/** New author values after a profile change; `username` only when the service sent one. */
export interface AuthorProfilePatch {
  displayName: string;
  avatarUrl?: string | null;
  username?: string | null;
}
