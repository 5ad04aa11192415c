// Request bodies shared by channel and conversation message calls.
import type { LinkPreview, ReactionChoice } from '../records/messages';

export interface SendOptions {
  linkPreview?: LinkPreview | null;
  suppressLinkPreview?: boolean;
}

export interface SendIdentity {
  /** Names the send: the service stores a repeated send with the same nonce only once. */
  nonce?: string;
}

/** `linkPreview` only when one is attached; `suppressLinkPreview` only when true. */
export function previewFields(options: SendOptions): { linkPreview?: LinkPreview; suppressLinkPreview?: true } {
  return {
    ...(options.linkPreview ? { linkPreview: options.linkPreview } : {}),
    ...(options.suppressLinkPreview ? { suppressLinkPreview: true as const } : {}),
  };
}

export function nonceField(identity: SendIdentity): { nonce?: string } {
  return identity.nonce ? { nonce: identity.nonce } : {};
}

export function reactionChoice(choice: ReactionChoice): ReactionChoice {
  return 'unicodeEmoji' in choice ? { unicodeEmoji: choice.unicodeEmoji } : { customEmojiId: choice.customEmojiId };
}

export const DEFAULT_PAGE_SIZE = 50;
export const DEFAULT_CONTEXT_COUNT = 25;
