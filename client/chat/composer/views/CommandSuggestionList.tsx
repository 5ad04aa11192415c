// The popup of bot slash commands matching the first word, and the bar describing the command
// the text currently names.
import { useI18n } from '../../../foundation/i18n';
import { useActiveOptionInView } from './useActiveOptionInView';
import type { BotCommand } from '../../servers/serverRecords';
import { commandSyntax } from '../slashCommands';

export const COMMAND_LIST_ID = 'composer-command-suggestions';
export const commandOptionId = (index: number) => `${COMMAND_LIST_ID}-${index}`;

function BotAvatar({ command }: { command: BotCommand }) {
  return (
    <span className="suggestion__avatar">
      {command.botAvatarUrl ? (
        <img src={command.botAvatarUrl} alt="" />
      ) : (
        Array.from(command.botDisplayName)[0]?.toLocaleUpperCase()
      )}
    </span>
  );
}

export interface CommandSuggestionListProps {
  commands: readonly BotCommand[];
  activeIndex: number;
  onHighlight(index: number): void;
  onChoose(command: BotCommand): void;
}

export function CommandSuggestionList({ commands, activeIndex, onHighlight, onChoose }: CommandSuggestionListProps) {
  const { t } = useI18n();
  useActiveOptionInView(commandOptionId(activeIndex));
  return (
    <div className="composer-popup" id={COMMAND_LIST_ID} role="listbox" aria-label={t('chat.slashSuggestions.aria')}>
      <div className="composer-popup__title">{t('chat.slashSuggestions.title')}</div>
      {commands.map((command, index) => {
        const active = index === activeIndex;
        return (
          <div
            key={command.id}
            id={commandOptionId(index)}
            role="option"
            aria-selected={active}
            className={`suggestion suggestion--command${active ? ' suggestion--active' : ''}`}
            onMouseDown={(event) => event.preventDefault()}
            onMouseEnter={() => onHighlight(index)}
            onClick={() => onChoose(command)}
          >
            <BotAvatar command={command} />
            <span className="suggestion__command">
              <span className="suggestion__label">/{command.name}</span>
              <span className="suggestion__secondary">{command.botDisplayName}</span>
              <span className="suggestion__syntax">{commandSyntax(command)}</span>
              {command.description && <span className="suggestion__description">{command.description}</span>}
            </span>
          </div>
        );
      })}
    </div>
  );
}

export function CommandBar({ command }: { command: BotCommand }) {
  return (
    <div className="composer-bar composer-bar--command" data-testid="composer-command-bar">
      <BotAvatar command={command} />
      <span className="composer-bar__strong">{command.botDisplayName}</span>
      <code className="composer-bar__syntax">{commandSyntax(command)}</code>
      {command.description && <span className="composer-bar__muted">{command.description}</span>}
    </div>
  );
}
