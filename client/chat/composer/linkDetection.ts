// Finds the link a message or draft would preview: the first http(s) address, without the
// punctuation and closing parentheses that belong to the sentence around it.

const LINK_PATTERN = /\bhttps?:\/\/[^\s<]+/i;
const TRAILING_PUNCTUATION = /[.,!?;:]+$/u;

function count(text: string, char: string): number {
  return text.split(char).length - 1;
}

export function trimLink(candidate: string): string {
  let link = candidate.replace(TRAILING_PUNCTUATION, '');
  while (link.endsWith(')') && count(link, ')') > count(link, '(')) link = link.slice(0, -1);
  return link;
}

export function isWebUrl(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

export function findFirstLink(text: string): string | null {
  const match = LINK_PATTERN.exec(text);
  if (!match) return null;
  const link = trimLink(match[0]);
  return isWebUrl(link) ? link : null;
}
