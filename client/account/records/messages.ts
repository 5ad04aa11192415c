// Channel and conversation messages and what they carry.
import type { CustomEmoji } from './community';

export interface Attachment {
  id: string;
  fileName: string;
  contentType: string;
  sizeBytes: number;
  isImage: boolean;
  url: string;
}

export interface AttachmentReference {
  objectKey: string;
  fileName: string;
}

export interface UploadSession {
  uploadUrl: string;
  fields: Record<string, string>;
  objectKey: string;
  publicUrl?: string | null;
}

export interface Reaction {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji: string | null;
  customEmoji: CustomEmoji | null;
  count: number;
  reactedByCurrentUser: boolean;
}

export type ReactionChoice = { unicodeEmoji: string } | { customEmojiId: string };

export interface ReactionUser {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl?: string | null;
  isCurrentUser: boolean;
}

export interface ReactionDetails {
  reactions: (Reaction & { users: ReactionUser[] })[];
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
  attachments: Attachment[];
  reactions: Reaction[];
  linkPreview?: LinkPreview | null;
  /** The sender's nonce of the send that stored it, when it carried one. */
  nonce?: string | null;
}

export interface ChannelMessage extends MessageBase {
  channelId: string;
  pinnedAt?: string | null;
}

export interface ConversationMessage extends MessageBase {
  conversationId: string;
}

export interface MessagePage<M> {
  messages: M[];
  hasMore: boolean;
  oldestId?: string | null;
}

export interface MessageContextPage<M> {
  messages: M[];
  hasOlder: boolean;
  messageId: string;
}

/** Prepends an older page, skipping messages already held. */
export function prependOlderMessages<M extends { id: string }>(held: readonly M[], older: readonly M[]): M[] {
  const known = new Set(held.map((message) => message.id));
  return [...older.filter((message) => !known.has(message.id)), ...held];
}

/** Entries with count 0 are not shown. */
export function visibleReactions(reactions: readonly Reaction[] | null | undefined): Reaction[] {
  return (reactions ?? []).filter((reaction) => reaction.count > 0);
}
