// Reads an invite code out of what the user typed or pasted: a bare code, a web invite link or a
// murmika://invite/ link. Anything after "invite/" up to the next "/", "?" or "#" is the code.

const INVITE_PATH = /invite\/([^/?#]+)/i;

/** The code, or null when the text is blank. */
export function inviteCodeFromText(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const match = INVITE_PATH.exec(trimmed);
  return match ? match[1] : trimmed;
}
