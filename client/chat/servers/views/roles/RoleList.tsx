// The role column: non-base roles highest first with drop slots between them, then the base role.
import { useI18n } from '../../../../foundation/i18n';
import type { Role } from '../../serverRecords';
import { shownColour, normaliseColour } from './roleEditor';
import type { RoleDrag } from './useRoleDrag';

export interface RoleListProps {
  ordered: readonly Role[];
  base: Role | null;
  selectedId: string | null;
  onSelect(roleId: string): void;
  mayDrag(role: Role): boolean;
  drag: RoleDrag;
  /** Alt+Arrow keys move a role one place, through the same slots a drag offers. */
  onKeyboardMove(roleId: string, slot: number): void;
  mayCreate: boolean;
  creating: boolean;
  onCreate(): void;
}

export function RoleList({
  ordered,
  base,
  selectedId,
  onSelect,
  mayDrag,
  drag,
  onKeyboardMove,
  mayCreate,
  creating,
  onCreate,
}: RoleListProps) {
  const { t } = useI18n();
  const slot = (index: number) => (
    <li
      key={`slot-${index}`}
      aria-hidden="true"
      className={
        drag.draggingId !== null && drag.hoverSlot === index
          ? 'role-list__slot role-list__slot--active'
          : 'role-list__slot'
      }
    />
  );

  return (
    <aside className="role-list">
      <div className="role-list__header">
        <h4>{t('serverSettings.roles.sidebarTitle')}</h4>
        <button
          type="button"
          className="role-list__create"
          aria-label={t('serverSettings.roles.createAria')}
          title={t('serverSettings.roles.createAria')}
          disabled={!mayCreate || creating}
          onClick={onCreate}
        >
          +
        </button>
      </div>
      <ul className="role-list__rows">
        {ordered.flatMap((role, index) => [
          slot(index),
          <li key={role.id} ref={(element) => drag.registerRow(role.id, element)}>
            <RoleRow
              role={role}
              selected={role.id === selectedId}
              dragging={drag.draggingId === role.id}
              draggable={mayDrag(role)}
              onPointerDown={(event) => {
                if (mayDrag(role)) drag.startPress(role.id, event);
              }}
              onClick={() => {
                if (!drag.consumeDragClick()) onSelect(role.id);
              }}
              onKeyDown={(event) => {
                if (!event.altKey || !mayDrag(role) || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown')) return;
                event.preventDefault();
                // Slot k lies above row k: one place up is the slot above the previous row,
                // one place down the slot below the next row.
                onKeyboardMove(role.id, event.key === 'ArrowUp' ? index - 1 : index + 2);
              }}
            />
          </li>,
        ])}
        {slot(ordered.length)}
        {base && (
          <li key={base.id}>
            <RoleRow role={base} selected={base.id === selectedId} onClick={() => onSelect(base.id)}>
              <span className="chip">{t('serverSettings.roles.systemChip')}</span>
            </RoleRow>
          </li>
        )}
      </ul>
    </aside>
  );
}

function RoleRow({
  role,
  selected,
  dragging = false,
  draggable = false,
  onPointerDown,
  onClick,
  onKeyDown,
  children,
}: {
  role: Role;
  selected: boolean;
  dragging?: boolean;
  draggable?: boolean;
  onPointerDown?: (event: React.PointerEvent) => void;
  onClick: () => void;
  onKeyDown?: (event: React.KeyboardEvent) => void;
  children?: React.ReactNode;
}) {
  const classes = [
    'role-row',
    selected ? 'role-row--selected' : '',
    dragging ? 'role-row--dragging' : '',
    draggable ? 'role-row--draggable' : '',
  ]
    .filter(Boolean)
    .join(' ');
  return (
    <button
      type="button"
      className={classes}
      data-testid={`role-row-${role.id}`}
      aria-pressed={selected}
      onPointerDown={onPointerDown}
      onClick={onClick}
      onKeyDown={onKeyDown}
    >
      <span
        className="role-row__dot"
        style={{ background: shownColour({ colorHex: normaliseColour(role.colorHex) }) }}
        aria-hidden="true"
      />
      <span className="role-row__name">{role.name}</span>
      {children}
    </button>
  );
}
