// The line under a message window naming who is typing there.
import { t } from '../../foundation/i18n';

export interface TypingPerson {
  username: string;
  displayName?: string | null;
}

export function typingLine(people: readonly TypingPerson[]): string {
  const names = people.map((person) => person.displayName || person.username);
  if (names.length === 0) return '';
  if (names.length === 1) return t('typing.one', { name: names[0] });
  if (names.length === 2) return t('typing.two', { first: names[0], second: names[1] });
  return t('typing.many', { count: names.length });
}
