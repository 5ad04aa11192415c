// The message records the chat stores hold, as the account layer reads them from the service,
// plus the two shapes only the stores use.
import type { ChannelMessage, ConversationMessage } from '../../account/records';

export type {
  Attachment as MessageAttachment,
  ChannelMessage,
  ChannelReadState,
  ConversationMessage,
  LinkPreview,
  MessageContextPage,
  MessagePage,
  Reaction as MessageReaction,
  ReplyReference,
} from '../../account/records';

/** Any message the list operations handle; both kinds share identity and author fields. */
export type AnyMessage = ChannelMessage | ConversationMessage;

/** New author values after a profile change; `username` only when the service sent one. */
export interface AuthorProfilePatch {
  displayName: string;
  avatarUrl?: string | null;
  username?: string | null;
}
