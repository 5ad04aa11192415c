// What a new or renamed custom emoji needs before anything is sent.
import { isAnimatedEmojiFile } from '../../../../account/api';

export const EMOJI_NAME_MAX_LENGTH = 32;
export const EMOJI_FILE_TYPES = 'image/png,image/gif,image/webp,.png,.gif,.webp';

export type NewEmojiCheck =
  | { ok: true; name: string; isAnimated: boolean }
  | { ok: false; errorKey: 'serverSettings.emojis.nameRequired' | 'serverSettings.emojis.fileRequired' };

/** The name comes first: a nameless emoji is refused even before a file is chosen. */
export function checkNewEmoji(name: string, file: Pick<File, 'name' | 'type'> | null): NewEmojiCheck {
  const trimmed = name.trim();
  if (trimmed === '' || trimmed.length > EMOJI_NAME_MAX_LENGTH)
    return { ok: false, errorKey: 'serverSettings.emojis.nameRequired' };
  if (!file) return { ok: false, errorKey: 'serverSettings.emojis.fileRequired' };
  return { ok: true, name: trimmed, isAnimated: isAnimatedEmojiFile(file.name, file.type) };
}

/** A rename needs a non-blank name of at most 32 characters; null when it is not usable. */
export function checkEmojiRename(name: string): string | null {
  const trimmed = name.trim();
  return trimmed === '' || trimmed.length > EMOJI_NAME_MAX_LENGTH ? null : trimmed;
}
