// Dragging rows of the channel panel with pointer events (the engines we run in treat HTML drag
// and drop differently). A press becomes a drag after a few pixels; the slot under the pointer
// lights up; releasing over it moves the item, anywhere else (or losing the pointer or the window
// focus, or Escape) cancels.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import type { LayoutItem, LayoutTarget } from '../../channelLayout';
import { dropSlotAt, passedDragThreshold, type DropSlot, type Point, type RowBox } from './dropTargets';

export interface DragState {
  item: LayoutItem;
  label: string;
  slot: DropSlot | null;
  point: Point;
}

interface Pending {
  item: LayoutItem;
  label: string;
  start: Point;
  active: boolean;
}

/** Reads the rows on screen from the tree's markup. */
export function measureRows(tree: HTMLElement): RowBox[] {
  return Array.from(tree.querySelectorAll<HTMLElement>('[data-row-kind]')).map((element) => {
    const box = element.getBoundingClientRect();
    const kind = element.dataset.rowKind === 'category' ? 'category' : 'channel';
    return {
      kind,
      id: element.dataset.rowId ?? '',
      categoryId: element.dataset.rowCategory || null,
      collapsed: element.dataset.rowCollapsed === 'true',
      childCount: Number(element.dataset.rowChildren ?? 0),
      top: box.top,
      bottom: box.bottom,
    };
  });
}

function inside(element: HTMLElement, point: Point): boolean {
  const box = element.getBoundingClientRect();
  return point.x >= box.left && point.x <= box.right && point.y >= box.top - 8 && point.y <= box.bottom + 8;
}

export function useChannelDrag(options: {
  enabled: boolean;
  tree: RefObject<HTMLElement | null>;
  onDrop(item: LayoutItem, target: LayoutTarget): void;
}) {
  const [drag, setDrag] = useState<DragState | null>(null);
  const pending = useRef<Pending | null>(null);
  const endedDrag = useRef(false);
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });

  const stop = useCallback(() => {
    pending.current = null;
    setDrag(null);
  }, []);

  useEffect(() => {
    const slotAt = (point: Point, item: LayoutItem): DropSlot | null => {
      const tree = latest.current.tree.current;
      if (!tree || !inside(tree, point)) return null;
      return dropSlotAt(measureRows(tree), point.y, item);
    };
    const onMove = (event: PointerEvent) => {
      const current = pending.current;
      if (!current) return;
      // Losing the right to reorder (or a layout request starting) ends the drag.
      if (!latest.current.enabled) {
        stop();
        return;
      }
      const point = { x: event.clientX, y: event.clientY };
      if (!current.active) {
        if (!passedDragThreshold(current.start, point)) return;
        current.active = true;
        window.getSelection()?.removeAllRanges();
      }
      setDrag({ item: current.item, label: current.label, point, slot: slotAt(point, current.item) });
    };
    const onUp = (event: PointerEvent) => {
      const current = pending.current;
      if (!current) return;
      if (current.active) {
        // The click that follows this release must not select the channel.
        endedDrag.current = true;
        window.setTimeout(() => {
          endedDrag.current = false;
        }, 0);
        const slot = slotAt({ x: event.clientX, y: event.clientY }, current.item);
        if (slot) latest.current.onDrop(current.item, slot.target);
      }
      stop();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && pending.current?.active) stop();
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', stop);
    window.addEventListener('blur', stop);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', stop);
      window.removeEventListener('blur', stop);
      window.removeEventListener('keydown', onKey);
    };
  }, [stop]);

  const startPress = useCallback((event: React.PointerEvent, item: LayoutItem, label: string) => {
    if (!latest.current.enabled || event.button !== 0) return;
    pending.current = { item, label, start: { x: event.clientX, y: event.clientY }, active: false };
  }, []);

  /** True once for the click that ends a drag. */
  const swallowClick = useCallback(() => endedDrag.current, []);

  return { drag, startPress, swallowClick };
}
