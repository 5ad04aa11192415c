// The panel's tree: categories (collapsible by click, Enter or Space) with their channels, and the
// channels outside any category. Up and Down move between rows; Alt+Up and Alt+Down move the
// focused row one place when the user may reorder.
import type { ChannelCategory, Channel } from '../../serverRecords';
import type { LayoutItem } from '../../channelLayout';
import { ChannelRow } from './ChannelRow';
import { rowKey, type DropSlot } from './dropTargets';
import type { PanelRow } from './panelRows';

export interface ChannelTreeProps {
  rows: readonly PanelRow[];
  activeChannelId: string | null;
  slot: DropSlot | null;
  draggedKey: string | null;
  label: string;
  treeRef: React.RefObject<HTMLDivElement | null>;
  onSelectChannel(channel: Channel): void;
  onToggleCategory(categoryId: string): void;
  onRowMenu(event: React.MouseEvent, item: LayoutItem): void;
  onGapMenu(event: React.MouseEvent): void;
  onPressRow(event: React.PointerEvent, item: LayoutItem, label: string): void;
  onStepRow(item: LayoutItem, direction: -1 | 1): void;
}

type Group = { header: Extract<PanelRow, { kind: 'category' }>; children: Extract<PanelRow, { kind: 'channel' }>[] } | Extract<PanelRow, { kind: 'channel' }>;

/** Folds the flat rows back into top-level entries with their children. */
function groupRows(rows: readonly PanelRow[]): Group[] {
  const groups: Group[] = [];
  for (const row of rows) {
    if (row.kind === 'category') groups.push({ header: row, children: [] });
    else if (row.categoryId !== null) {
      const last = groups[groups.length - 1];
      if (last && 'header' in last && last.header.id === row.categoryId) last.children.push(row);
    } else groups.push(row);
  }
  return groups;
}

function moveFocus(container: HTMLElement, key: string): boolean {
  const rows = Array.from(container.querySelectorAll<HTMLElement>('[data-tree-row]'));
  if (rows.length === 0) return false;
  const current = rows.indexOf(document.activeElement as HTMLElement);
  const next =
    key === 'ArrowDown' ? Math.min(current + 1, rows.length - 1)
    : key === 'ArrowUp' ? Math.max(current - 1, 0)
    : key === 'Home' ? 0
    : key === 'End' ? rows.length - 1
    : -1;
  if (next < 0) return false;
  rows[next]?.focus();
  return true;
}

export function ChannelTree(props: ChannelTreeProps) {
  const { rows, activeChannelId, slot, draggedKey, label, treeRef } = props;
  const edgeOf = (kind: 'category' | 'channel', id: string) => (slot && slot.rowKey === rowKey({ kind, id }) ? slot.edge : null);

  const onKeyDown = (event: React.KeyboardEvent<HTMLDivElement>) => {
    const focused = (document.activeElement as HTMLElement | null)?.closest<HTMLElement>('[data-row-kind]');
    if (event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown') && focused) {
      event.preventDefault();
      const kind = focused.dataset.rowKind === 'category' ? 'category' : 'channel';
      props.onStepRow({ kind, id: focused.dataset.rowId ?? '' }, event.key === 'ArrowUp' ? -1 : 1);
      return;
    }
    if (moveFocus(event.currentTarget, event.key)) event.preventDefault();
  };

  const channelRow = (row: Extract<PanelRow, { kind: 'channel' }>) => (
    <ChannelRow
      key={row.id}
      channel={row.channel}
      categoryId={row.categoryId}
      active={row.id === activeChannelId}
      dropEdge={edgeOf('channel', row.id)}
      dragged={draggedKey === rowKey(row)}
      onSelect={props.onSelectChannel}
      onContextMenu={(event, channel) => props.onRowMenu(event, { kind: 'channel', id: channel.id })}
      onPointerDown={(event, channel) => props.onPressRow(event, { kind: 'channel', id: channel.id }, channel.type)}
    />
  );

  return (
    <div
      ref={treeRef}
      className={draggedKey ? 'channel-tree channel-tree--dragging' : 'channel-tree'}
      data-skip-target="channels"
      onKeyDown={onKeyDown}
      onContextMenu={(event) => {
        if (event.target instanceof Element && event.target.closest('[data-row-kind]')) return;
        props.onGapMenu(event);
      }}
    >
      <ul className="channel-tree__list" aria-label={label}>
        {groupRows(rows).map((group) =>
          'header' in group ? (
            <CategoryEntry
              key={group.header.id}
              category={group.header.category}
              collapsed={group.header.collapsed}
              childCount={group.header.childCount}
              dropEdge={edgeOf('category', group.header.id)}
              dragged={draggedKey === rowKey(group.header)}
              onToggle={() => props.onToggleCategory(group.header.id)}
              onContextMenu={(event) => props.onRowMenu(event, { kind: 'category', id: group.header.id })}
              onPointerDown={(event) => props.onPressRow(event, { kind: 'category', id: group.header.id }, 'category')}
            >
              {group.children.map(channelRow)}
            </CategoryEntry>
          ) : (
            channelRow(group)
          ),
        )}
      </ul>
    </div>
  );
}

interface CategoryEntryProps {
  category: ChannelCategory;
  collapsed: boolean;
  childCount: number;
  dropEdge: 'before' | 'after' | null;
  dragged: boolean;
  onToggle(): void;
  onContextMenu(event: React.MouseEvent): void;
  onPointerDown(event: React.PointerEvent): void;
  children: React.ReactNode;
}

function CategoryEntry({ category, collapsed, childCount, dropEdge, dragged, onToggle, onContextMenu, onPointerDown, children }: CategoryEntryProps) {
  const classes = [
    'category-row',
    dragged ? 'category-row--dragged' : '',
    dropEdge ? `category-row--drop-${dropEdge}` : '',
  ]
    .filter(Boolean)
    .join(' ');
  return (
    <li className="channel-tree__item">
      <button
        type="button"
        className={classes}
        data-testid={`category-${category.id}`}
        data-row-kind="category"
        data-row-id={category.id}
        data-row-collapsed={String(collapsed)}
        data-row-children={childCount}
        data-tree-row=""
        aria-expanded={!collapsed}
        onClick={onToggle}
        onContextMenu={onContextMenu}
        onPointerDown={onPointerDown}
      >
        <span className={collapsed ? 'category-row__chevron category-row__chevron--collapsed' : 'category-row__chevron'} aria-hidden="true">
          ▾
        </span>
        <span className="category-row__name">{category.name}</span>
      </button>
      {!collapsed && <ul className="channel-tree__list channel-tree__list--nested">{children}</ul>}
    </li>
  );
}
