// What the profile page accepts before it asks the service: a display name of 1 to 64 characters
// after trimming, and an avatar that is a PNG, JPEG or WebP image.
export const DISPLAY_NAME_MAX_LENGTH = 64;

export const AVATAR_CONTENT_TYPES = ['image/png', 'image/jpeg', 'image/webp'] as const;

const AVATAR_EXTENSIONS: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
};

/** The name to send, or null when it cannot be saved (blank, or longer than the limit). */
export function displayNameToSave(raw: string): string | null {
  const trimmed = raw.trim();
  if (trimmed === '' || Array.from(trimmed).length > DISPLAY_NAME_MAX_LENGTH) return null;
  return trimmed;
}

/** The file's image type when it is one an avatar may have; a missing type is read from the name. */
export function avatarContentType(file: { name: string; type?: string }): string | null {
  const declared = (file.type ?? '').trim().toLowerCase();
  if (declared !== '') return (AVATAR_CONTENT_TYPES as readonly string[]).includes(declared) ? declared : null;
  const dot = file.name.lastIndexOf('.');
  return dot >= 0 ? (AVATAR_EXTENSIONS[file.name.slice(dot + 1).toLowerCase()] ?? null) : null;
}

/** The upper-cased first letter of the name, shown when there is no avatar. */
export function initialOf(name: string): string {
  return (Array.from(name.trim())[0] ?? '?').toUpperCase();
}
