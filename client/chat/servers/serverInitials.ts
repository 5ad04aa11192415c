// The stand-in for a server without an icon: the first letters of the first two words of its
// name, upper-cased in the interface language (Turkish "i" becomes "İ").

export function serverInitials(name: string, locale?: string): string {
  const words = name.trim().split(/\s+/u).filter(Boolean).slice(0, 2);
  // Whole code points, so a name starting with an emoji or an astral letter is not cut in half.
  return words
    .map((word) => Array.from(word)[0] ?? '')
    .join('')
    .toLocaleUpperCase(locale);
}
