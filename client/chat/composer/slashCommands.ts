// Bot slash commands in the channel composer: when the text is a command, which commands to
// suggest for the first word, how a choice is written into the text, and which command a send runs.
import { compareText, toLocaleLower } from '../../foundation/i18n';
import type { BotCommand } from '../servers/serverRecords';

export const COMMAND_SUGGESTION_LIMIT = 8;

const FIRST_NON_BLANK = /\S/u;
const WHITE_SPACE = /\s/u;

export function isCommandText(value: string): boolean {
  const first = FIRST_NON_BLANK.exec(value);
  return first !== null && first[0] === '/';
}

/** Offsets of the first word after "/": from just after the slash to the first white space. */
function firstWordRange(value: string): { start: number; end: number } | null {
  const first = FIRST_NON_BLANK.exec(value);
  if (!first || first[0] !== '/') return null;
  const start = first.index + 1;
  let end = start;
  while (end < value.length && !WHITE_SPACE.test(value[end])) end++;
  return { start, end };
}

/** The lower-cased query while the caret stands inside the first word, else null (list closed). */
export function commandQuery(value: string, caret: number): string | null {
  const range = firstWordRange(value);
  if (!range || caret < range.start || caret > range.end) return null;
  return toLocaleLower(value.slice(range.start, caret));
}

export function suggestCommands(commands: readonly BotCommand[], query: string): BotCommand[] {
  const contains = (text: string | null | undefined) => toLocaleLower(text ?? '').includes(query);
  return commands
    .filter(
      (command) =>
        query === '' || contains(command.name) || contains(command.description) || contains(command.botDisplayName),
    )
    .sort((a, b) => {
      const aStarts = toLocaleLower(a.name).startsWith(query) ? 0 : 1;
      const bStarts = toLocaleLower(b.name).startsWith(query) ? 0 : 1;
      return aStarts - bStarts || compareText(a.name, b.name) || compareText(a.botDisplayName, b.botDisplayName);
    })
    .slice(0, COMMAND_SUGGESTION_LIMIT);
}

/** "/name <required> [optional]". */
export function commandSyntax(command: Pick<BotCommand, 'name' | 'options'>): string {
  const options = command.options.map((option) => (option.required ? `<${option.name}>` : `[${option.name}]`));
  return [`/${command.name}`, ...options].join(' ');
}

/** Writes the chosen command's name over the first word, followed by exactly one space. */
export function applyCommandChoice(value: string, command: Pick<BotCommand, 'name'>): { value: string; caret: number } {
  const range = firstWordRange(value);
  const head = range ? `${value.slice(0, range.start)}${command.name} ` : `/${command.name} `;
  const rest = (range ? value.slice(range.end) : value).replace(/^ +/u, '');
  return { value: head + rest, caret: head.length };
}

/** The first word after "/", lower-cased; null when the text is no command. */
export function commandName(value: string): string | null {
  const range = firstWordRange(value);
  return range ? toLocaleLower(value.slice(range.start, range.end)) : null;
}

export type CommandResolution = { kind: 'none' } | { kind: 'ambiguous' } | { kind: 'command'; command: BotCommand };

/**
 * Which command a send runs: the chosen one when its name still matches, else the only command
 * of that name. Several bots offering the name with none chosen is ambiguous; no command of the
 * name means the text goes out as an ordinary message.
 */
export function resolveCommand(
  value: string,
  commands: readonly BotCommand[],
  chosenCommandId: string | null,
): CommandResolution {
  const name = commandName(value);
  if (!name) return { kind: 'none' };
  const named = commands.filter((command) => toLocaleLower(command.name) === name);
  const chosen = named.find((command) => command.id === chosenCommandId);
  if (chosen) return { kind: 'command', command: chosen };
  if (named.length === 1) return { kind: 'command', command: named[0] };
  return named.length > 1 ? { kind: 'ambiguous' } : { kind: 'none' };
}
