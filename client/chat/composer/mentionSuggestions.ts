// Ranks who and what can be mentioned for the typed query: users first, then roles, in two
// sections whose items share one running index.
import { compareText, toLocaleLower } from '../../foundation/i18n';
import { memberLabel, type Role, type ServerMember } from '../servers/serverRecords';

export const ROLE_LIMIT_WITHOUT_QUERY = 8;
export const ROLE_LIMIT_WITH_QUERY = 5;
export const USER_LIMIT = 8;

export interface UserSuggestion {
  kind: 'user';
  id: string;
  label: string;
  username: string;
  avatarUrl: string | null;
  status: ServerMember['status'];
  /** Colour of the member's highest-positioned role that has one. */
  colorHex: string | null;
}

export interface RoleSuggestion {
  kind: 'role';
  id: string;
  label: string;
  colorHex: string | null;
}

export type MentionSuggestion = UserSuggestion | RoleSuggestion;

export interface SuggestionSection {
  section: 'users' | 'roles';
  items: MentionSuggestion[];
}

export interface MentionCandidates {
  roles: readonly Role[];
  members: readonly ServerMember[];
  currentUserId: string | null;
}

export function memberColor(member: Pick<ServerMember, 'roleIds'>, roles: readonly Role[]): string | null {
  let best: Role | null = null;
  for (const role of roles) {
    if (!role.colorHex || !member.roleIds.includes(role.id)) continue;
    if (!best || role.position > best.position) best = role;
  }
  return best?.colorHex ?? null;
}

function roleSuggestions(query: string, roles: readonly Role[]): RoleSuggestion[] {
  return roles
    .filter((role) => role.mentionable && !role.isSystemDefault)
    .filter((role) => query === '' || toLocaleLower(role.name).startsWith(query))
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name))
    .slice(0, query === '' ? ROLE_LIMIT_WITHOUT_QUERY : ROLE_LIMIT_WITH_QUERY)
    .map((role) => ({ kind: 'role', id: role.id, label: role.name, colorHex: role.colorHex || null }));
}

function userSuggestions(query: string, candidates: MentionCandidates): UserSuggestion[] {
  if (query === '') return [];
  const matches = (text: string | null | undefined) => Boolean(text) && toLocaleLower(text as string).startsWith(query);
  return candidates.members
    .filter((member) => member.userId !== candidates.currentUserId && member.mentionsEnabled)
    .filter((member) => matches(member.nickname) || matches(member.displayName) || matches(member.username))
    .map((member): UserSuggestion => ({
      kind: 'user',
      id: member.userId,
      label: memberLabel(member),
      username: member.username,
      avatarUrl: member.avatarUrl ?? null,
      status: member.status,
      colorHex: memberColor(member, candidates.roles),
    }))
    .sort((a, b) => compareText(a.label, b.label))
    .slice(0, USER_LIMIT);
}

export function suggestMentions(rawQuery: string, candidates: MentionCandidates): SuggestionSection[] {
  const query = toLocaleLower(rawQuery.trim());
  const sections: SuggestionSection[] = [
    { section: 'users', items: userSuggestions(query, candidates) },
    { section: 'roles', items: roleSuggestions(query, candidates.roles) },
  ];
  return sections.filter((section) => section.items.length > 0);
}

/** The items of all sections in display order, as the active index counts them. */
export function flattenSuggestions(sections: readonly SuggestionSection[]): MentionSuggestion[] {
  return sections.flatMap((section) => section.items);
}

/** Down and Up move cyclically through the items. */
export function moveActiveIndex(index: number, step: 1 | -1, count: number): number {
  if (count <= 0) return 0;
  return (((index + step) % count) + count) % count;
}
