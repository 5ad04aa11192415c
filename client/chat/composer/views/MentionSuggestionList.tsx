// The popup of people and roles to mention: "Users" then "Roles", one highlighted item across both.
import { useI18n } from '../../../foundation/i18n';
import { useActiveOptionInView } from './useActiveOptionInView';
import { PRESENCE_COLOURS, normalisePresence } from '../../../realtime';
import type { MentionSuggestion, SuggestionSection } from '../mentionSuggestions';

export const MENTION_LIST_ID = 'composer-mention-suggestions';
export const mentionOptionId = (index: number) => `${MENTION_LIST_ID}-${index}`;

const NO_ROLE_COLOUR = '#8e97ab';

export interface MentionSuggestionListProps {
  sections: readonly SuggestionSection[];
  activeIndex: number;
  onHighlight(index: number): void;
  onAccept(item: MentionSuggestion): void;
}

function UserItem({ item }: { item: Extract<MentionSuggestion, { kind: 'user' }> }) {
  return (
    <>
      <span className="suggestion__avatar">
        {item.avatarUrl ? <img src={item.avatarUrl} alt="" /> : Array.from(item.label)[0]?.toLocaleUpperCase()}
        <span
          className="suggestion__presence"
          style={{ background: PRESENCE_COLOURS[normalisePresence(item.status)] }}
        />
      </span>
      <span className="suggestion__label" style={item.colorHex ? { color: item.colorHex } : undefined}>
        {item.label}
      </span>
      <span className="suggestion__secondary">@{item.username}</span>
    </>
  );
}

function RoleItem({ item, typeLabel }: { item: Extract<MentionSuggestion, { kind: 'role' }>; typeLabel: string }) {
  return (
    <>
      <span className="suggestion__role-dot" style={{ background: item.colorHex || NO_ROLE_COLOUR }} />
      <span className="suggestion__label">@{item.label}</span>
      <span className="suggestion__secondary">{typeLabel}</span>
    </>
  );
}

export function MentionSuggestionList({ sections, activeIndex, onHighlight, onAccept }: MentionSuggestionListProps) {
  const { t } = useI18n();
  useActiveOptionInView(mentionOptionId(activeIndex));
  let index = 0;
  return (
    <div
      className="composer-popup"
      id={MENTION_LIST_ID}
      role="listbox"
      aria-label={t(`mentions.section.${sections[0]?.section ?? 'users'}`)}
    >
      {sections.map((section) => (
        <div key={section.section} role="group" aria-label={t(`mentions.section.${section.section}`)}>
          <div className="composer-popup__title">{t(`mentions.section.${section.section}`)}</div>
          {section.items.map((item) => {
            const itemIndex = index++;
            const active = itemIndex === activeIndex;
            return (
              <div
                key={`${item.kind}:${item.id}`}
                id={mentionOptionId(itemIndex)}
                role="option"
                aria-selected={active}
                className={`suggestion${active ? ' suggestion--active' : ''}`}
                // Keep the focus in the text box.
                onMouseDown={(event) => event.preventDefault()}
                onMouseEnter={() => onHighlight(itemIndex)}
                onClick={() => onAccept(item)}
              >
                {item.kind === 'user' ? (
                  <UserItem item={item} />
                ) : (
                  <RoleItem item={item} typeLabel={t('mentions.roleTypeLabel')} />
                )}
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}
