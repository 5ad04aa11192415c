import { describe, expect, it } from 'vitest';
import { command, member, role } from '../testing/communityFactory';
import { flattenSuggestions, moveActiveIndex, suggestMentions } from './mentionSuggestions';
import { applyCommandChoice, commandQuery, commandSyntax, resolveCommand, suggestCommands } from './slashCommands';

const roles = [
  role('everyone', 0, { isSystemDefault: true, name: 'everyone' }),
  role('admins', 9, { name: 'Admins', colorHex: '#E74C3C' }),
  role('artists', 3, { name: 'Artists', colorHex: '#1ABC9C' }),
  role('hidden', 5, { name: 'Alpha', mentionable: false }),
  ...Array.from({ length: 9 }, (_, i) => role(`r${i}`, 1, { name: `Team ${i + 1}` })),
];
const members = [
  member('me', { displayName: 'Ada' }),
  member('u1', { displayName: 'Ayla', roleIds: ['artists', 'admins'] }),
  member('u2', { displayName: 'Bora', nickname: 'Alp' }),
  member('u3', { displayName: 'Can', username: 'alcan' }),
  member('u4', { displayName: 'Aslı', mentionsEnabled: false }),
];
const candidates = { roles, members, currentUserId: 'me' };

describe('mention suggestions', () => {
  it('offers up to 8 roles and no users for an empty query, highest first', () => {
    const sections = suggestMentions('', candidates);
    expect(sections.map((s) => s.section)).toEqual(['roles']);
    expect(sections[0].items.map((i) => i.label)).toEqual([
      'Admins',
      'Artists',
      'Team 1',
      'Team 2',
      'Team 3',
      'Team 4',
      'Team 5',
      'Team 6',
    ]);
  });

  it('lists users before roles, matching nickname, display name or user name', () => {
    const sections = suggestMentions('  A ', candidates);
    expect(sections.map((s) => s.section)).toEqual(['users', 'roles']);
    const users = sections[0].items;
    expect(users.map((i) => i.label)).toEqual(['Alp', 'Ayla', 'Can']);
    expect(users[1]).toMatchObject({ colorHex: '#E74C3C' });
    expect(sections[1].items.map((i) => i.label)).toEqual(['Admins', 'Artists']);
    expect(flattenSuggestions(sections)).toHaveLength(5);
  });

  it('caps roles at 5 once a query is typed', () => {
    expect(suggestMentions('team', candidates)[0].items).toHaveLength(5);
  });

  it('leaves out empty sections entirely', () => {
    expect(suggestMentions('zzz', candidates)).toEqual([]);
  });

  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
  ] as const)('moves the active index cyclically (%i %i of %i)', (index, step, count, expected) => {
    expect(moveActiveIndex(index, step, count)).toBe(expected);
  });
});

describe('slash commands', () => {
  const commands = [
    command('c1', 'roll', {
      description: 'Roll dice',
      botDisplayName: 'Dicer',
      options: [
        { name: 'sides', required: true },
        { name: 'count', required: false },
      ],
    }),
    command('c2', 'poll', { description: 'Ask the room', botDisplayName: 'Pollster' }),
    command('c3', 'poll', { description: 'Another poll', botDisplayName: 'Anketçi' }),
    command('c4', 'weather', { description: 'Forecast', botDisplayName: 'Rollbot' }),
  ];

  it.each<[string, string, number, string | null]>([
    ['open inside the first word', '/ro', 3, 'ro'],
    ['lower-cased up to the caret', '/ROLL 6', 3, 'ro'],
    ['empty right after the slash', '  /', 3, ''],
    ['closed after the first word', '/roll 6', 6, null],
    ['closed for ordinary text', 'hi /roll', 8, null],
  ])('query: %s', (_name, value, caret, expected) => {
    expect(commandQuery(value, caret)).toBe(expected);
  });

  it('orders names starting with the query first, then by name and bot', () => {
    expect(suggestCommands(commands, 'ro').map((c) => c.id)).toEqual(['c1', 'c2', 'c4']);
    expect(suggestCommands(commands, '').map((c) => c.id)).toEqual(['c3', 'c2', 'c1', 'c4']);
  });

  it('writes the syntax with required and optional options', () => {
    expect(commandSyntax(commands[0])).toBe('/roll <sides> [count]');
  });

  it('a choice replaces the first word and leaves one space before the caret', () => {
    expect(applyCommandChoice('/ro', commands[0])).toEqual({ value: '/roll ', caret: 6 });
    expect(applyCommandChoice('/ro 6', commands[0])).toEqual({ value: '/roll 6', caret: 6 });
  });

  it.each<[string, string, string | null, string]>([
    ['one command of the name', '/roll 6', null, 'command:c1'],
    ['two bots, none chosen', '/poll lunch?', null, 'ambiguous'],
    ['two bots, one chosen', '/POLL lunch?', 'c3', 'command:c3'],
    ['a chosen command whose name no longer matches', '/poll x', 'c1', 'ambiguous'],
    ['no command of that name is plain text', '/shrug', null, 'none'],
  ])('resolving: %s', (_name, value, chosen, expected) => {
    const resolved = resolveCommand(value, commands, chosen);
    expect(resolved.kind === 'command' ? `command:${resolved.command.id}` : resolved.kind).toBe(expected);
  });
});
