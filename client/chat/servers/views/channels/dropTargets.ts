// Where a dragged category or channel would land: the pointer's height over the rows on screen
// decides the slot between two rows, and that slot names a place in the layout model.
import type { LayoutItem, LayoutTarget } from '../../channelLayout';

/** A press turns into a drag only after the pointer has travelled this far. */
export const DRAG_THRESHOLD_PX = 6;

export interface Point {
  x: number;
  y: number;
}

export function passedDragThreshold(start: Point, now: Point, threshold = DRAG_THRESHOLD_PX): boolean {
  return Math.hypot(now.x - start.x, now.y - start.y) >= threshold;
}

/** One visible row of the panel, in screen order, with its vertical extent. */
export interface RowBox {
  kind: 'category' | 'channel';
  id: string;
  /** For a channel: the category it is shown in, or null at the top level. */
  categoryId: string | null;
  /** For a category: whether its channels are hidden, and how many it holds. */
  collapsed?: boolean;
  childCount?: number;
  top: number;
  bottom: number;
}

export interface DropSlot {
  target: LayoutTarget;
  /** The row whose edge lights up, as `kind:id`. */
  rowKey: string;
  edge: 'before' | 'after';
}

export function rowKey(row: Pick<RowBox, 'kind' | 'id'>): string {
  return `${row.kind}:${row.id}`;
}

function isTopLevel(row: RowBox): boolean {
  return row.kind === 'category' || row.categoryId === null;
}

/** Index of a top-level row among the top-level rows. */
function topIndex(rows: readonly RowBox[], row: RowBox): number {
  return rows.filter(isTopLevel).indexOf(row);
}

/** Index of a channel row among the channels shown in its category. */
function indexInCategory(rows: readonly RowBox[], row: RowBox): number {
  return rows.filter((other) => other.kind === 'channel' && other.categoryId === row.categoryId).indexOf(row);
}

/** The last row of a category's block (its header when it shows no channels). */
function lastRowOfCategory(rows: readonly RowBox[], categoryId: string): RowBox {
  const children = rows.filter((row) => row.kind === 'channel' && row.categoryId === categoryId);
  return children[children.length - 1] ?? rows.find((row) => row.kind === 'category' && row.id === categoryId)!;
}

function topSlot(rows: readonly RowBox[], row: RowBox, edge: 'before' | 'after'): DropSlot {
  const index = topIndex(rows, row) + (edge === 'after' ? 1 : 0);
  // After a category the line belongs below the category's whole block.
  const marked = edge === 'after' && row.kind === 'category' ? lastRowOfCategory(rows, row.id) : row;
  return { target: { kind: 'top', index }, rowKey: rowKey(marked), edge };
}

/**
 * The slot under the pointer for the dragged item, or null when there are no rows. A category only
 * ever lands at the top level; a channel may land inside a category, including an empty or
 * collapsed one (by the lower half of its header).
 */
export function dropSlotAt(rows: readonly RowBox[], pointerY: number, dragged: LayoutItem): DropSlot | null {
  if (rows.length === 0) return null;
  const first = rows[0];
  const last = rows[rows.length - 1];
  // The first row is always top-level: a category or a channel outside any category.
  if (pointerY < first.top) return topSlot(rows, first, 'before');
  if (pointerY >= last.bottom) {
    const topCount = rows.filter(isTopLevel).length;
    return { target: { kind: 'top', index: topCount }, rowKey: rowKey(last), edge: 'after' };
  }
  const row = rows.find((candidate) => pointerY < candidate.bottom) ?? last;
  const upper = pointerY < (row.top + row.bottom) / 2;

  if (dragged.kind === 'category') {
    // Channels inside a category stand for their category's block.
    if (row.kind === 'channel' && row.categoryId !== null) return topSlot(rows, rowOf(rows, row), 'after');
    return topSlot(rows, row, upper ? 'before' : 'after');
  }

  if (row.kind === 'category') {
    if (upper) return topSlot(rows, row, 'before');
    const index = row.collapsed ? (row.childCount ?? 0) : 0;
    return { target: { kind: 'category', categoryId: row.id, index }, rowKey: rowKey(row), edge: 'after' };
  }
  if (row.categoryId === null) return topSlot(rows, row, upper ? 'before' : 'after');
  const index = indexInCategory(rows, row) + (upper ? 0 : 1);
  return {
    target: { kind: 'category', categoryId: row.categoryId, index },
    rowKey: rowKey(row),
    edge: upper ? 'before' : 'after',
  };
}

/** The category header row a channel row is shown under. */
function rowOf(rows: readonly RowBox[], channelRow: RowBox): RowBox {
  return rows.find((row) => row.kind === 'category' && row.id === channelRow.categoryId) ?? channelRow;
}

/** The keyboard move: one step up or down within the item's own sequence, or null at its edge. */
export function stepTarget(rows: readonly RowBox[], item: LayoutItem, direction: -1 | 1): LayoutTarget | null {
  const row = rows.find((candidate) => candidate.kind === item.kind && candidate.id === item.id);
  if (!row) return null;
  if (isTopLevel(row)) {
    const index = topIndex(rows, row);
    const count = rows.filter(isTopLevel).length;
    const next = index + direction;
    if (next < 0 || next >= count) return null;
    // Indexes name slots before the removal, so moving down skips past the next entry.
    return { kind: 'top', index: direction < 0 ? next : next + 1 };
  }
  const index = indexInCategory(rows, row);
  const count = rows.filter((other) => other.kind === 'channel' && other.categoryId === row.categoryId).length;
  const next = index + direction;
  if (next < 0 || next >= count) return null;
  return { kind: 'category', categoryId: row.categoryId!, index: direction < 0 ? next : next + 1 };
}
