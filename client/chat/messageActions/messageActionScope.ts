// The one seam every message action goes through. A scope knows how to reach the service for one
// timeline and how to change that timeline's store; the operations and views above it do not care
// whether the timeline is a server channel or a conversation.
import type { CustomEmoji, ReactionChoice, ReactionDetails } from '../../account/records';
import type { AnyMessage, MessageReaction } from '../messages/messageRecords';

export interface MessageActionScope {
  /** Distinguishes timelines in the pending-request sets ("channel:…", "conversation:…"). */
  readonly key: string;
  /** Pins, edits and deletions exist only in server channels. */
  readonly supportsModeration: boolean;
  /** Custom emoji for the picker; the list is kept until this key changes. */
  readonly emojiSourceKey: string;

  edit(messageId: string, content: string): Promise<AnyMessage | null>;
  remove(messageId: string): Promise<void>;
  report(messageId: string, reason: string | null): Promise<void>;
  setPinned(messageId: string, pinned: boolean): Promise<AnyMessage | null>;
  addReaction(messageId: string, choice: ReactionChoice): Promise<MessageReaction[] | null>;
  removeReaction(messageId: string, choice: ReactionChoice): Promise<MessageReaction[] | null>;
  reactionDetails(messageId: string, choice: ReactionChoice): Promise<ReactionDetails>;
  /** Another user's reaction; absent where the service offers no such removal. */
  removeUserReaction?(messageId: string, userId: string, choice: ReactionChoice): Promise<MessageReaction[] | null>;
  clearAllReactions?(messageId: string): Promise<void>;
  loadEmoji(): Promise<CustomEmoji[]>;

  /** The stored copy of a message, read fresh each time. */
  find(messageId: string): AnyMessage | null;
  /** Calls back on every change of the scope's store. */
  subscribe(listener: () => void): () => void;
  storeMessage(message: AnyMessage): void;
  dropMessage(messageId: string): void;
  storeReactions(messageId: string, reactions: MessageReaction[]): void;
  /** Called after a pin change the service confirmed (the pins panel reloads). */
  afterPinChange?(): void;
}

export function reactionsFrom(answer: unknown): MessageReaction[] | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const reactions = (answer as { reactions?: unknown }).reactions;
  return Array.isArray(reactions) ? (reactions as MessageReaction[]) : null;
}
