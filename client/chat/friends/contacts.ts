// Friends as contacts: ordered by presence then name, with the servers the user shares with a
// person (those of the user's servers whose loaded member list contains them).
import type { Friend, PresenceStatus, Server, ServerMember } from '../../account/records';
import { compareText, type Language } from '../../foundation/i18n';

const STATUS_ORDER: Record<string, number> = { online: 0, idle: 1, dnd: 2, offline: 3 };

/** Anything but the four known values counts as offline. */
export function contactStatus(
  status: PresenceStatus | string | null | undefined,
): 'online' | 'idle' | 'dnd' | 'offline' {
  return status === 'online' || status === 'idle' || status === 'dnd' ? status : 'offline';
}

export function sortContacts(friends: readonly Friend[], language?: Language): Friend[] {
  return [...friends].sort(
    (a, b) =>
      STATUS_ORDER[contactStatus(a.status)] - STATUS_ORDER[contactStatus(b.status)] ||
      compareText(a.displayName, b.displayName, language),
  );
}

export function sharedServersOf(
  userId: string,
  servers: readonly Server[],
  membersByServer: Readonly<Record<string, readonly ServerMember[] | undefined>>,
  language?: Language,
): Server[] {
  return servers
    .filter((server) => (membersByServer[server.id] ?? []).some((member) => member.userId === userId))
    .sort((a, b) => compareText(a.name, b.name, language));
}

/** "Ortak sunucu yok"; one name; "A ve B"; or "A, B +N" for more. */
export function sharedServerLabel(names: readonly string[]): string {
  if (names.length === 0) return 'Ortak sunucu yok';
  if (names.length === 1) return names[0];
  if (names.length === 2) return `${names[0]} ve ${names[1]}`;
  return `${names[0]}, ${names[1]} +${names.length - 2}`;
}
