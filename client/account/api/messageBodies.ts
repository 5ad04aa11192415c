// Request bodies shared by channel and conversation message calls.
import type { LinkPreview, ReactionChoice } from '../records/messages';

export interface SendOptions {
  linkPreview?: LinkPreview | null;
  suppressLinkPreview?: boolean;
}

/** `linkPreview` only when one is attached; `suppressLinkPreview` only when true. */
export function previewFields(options: SendOptions): { linkPreview?: LinkPreview; suppressLinkPreview?: true } {
  return {
    ...(options.linkPreview ? { linkPreview: options.linkPreview } : {}),
    ...(options.suppressLinkPreview ? { suppressLinkPreview: true as const } : {}),
  };
}

export function reactionChoice(choice: ReactionChoice): ReactionChoice {
  return 'unicodeEmoji' in choice ? { unicodeEmoji: choice.unicodeEmoji } : { customEmojiId: choice.customEmojiId };
}

export const DEFAULT_PAGE_SIZE = 50;
export const DEFAULT_CONTEXT_COUNT = 25;
