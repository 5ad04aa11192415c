// Dragging a role to a new place in the list with pointer events. A press becomes a drag after
// 6 px of movement; the slot under the pointer lights up when it is offered; releasing there
// drops the role, releasing elsewhere, a cancelled pointer or the window losing focus cancels.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';

export const DRAG_THRESHOLD_PX = 6;

interface Press {
  roleId: string;
  startY: number;
  dragging: boolean;
}

export interface RoleDrag {
  draggingId: string | null;
  /** The offered slot under the pointer, while dragging. */
  hoverSlot: number | null;
  registerRow(roleId: string, element: HTMLElement | null): void;
  startPress(roleId: string, event: ReactPointerEvent): void;
  /** True once for the click that ends a drag, so it does not select the role. */
  consumeDragClick(): boolean;
}

/** Slot k lies above row k: the number of rows whose middle is above the pointer. */
export function slotAt(y: number, rowMiddles: readonly number[]): number {
  return rowMiddles.filter((middle) => middle < y).length;
}

export function useRoleDrag(options: {
  orderedIds: readonly string[];
  offeredSlots: readonly number[];
  enabled: boolean;
  onDrop(roleId: string, slot: number): void;
}): RoleDrag {
  const rows = useRef(new Map<string, HTMLElement>());
  const press = useRef<Press | null>(null);
  const endedDrag = useRef(false);
  const latest = useRef(options);
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const [hoverSlot, setHoverSlot] = useState<number | null>(null);
  const detach = useRef<() => void>(() => undefined);

  useEffect(() => {
    latest.current = options;
  });

  const finish = useCallback(() => {
    detach.current();
    detach.current = () => undefined;
    if (press.current?.dragging) endedDrag.current = true;
    press.current = null;
    setDraggingId(null);
    setHoverSlot(null);
  }, []);

  useEffect(() => () => detach.current(), []);

  const slotUnder = (y: number): number | null => {
    const middles = latest.current.orderedIds.map((id) => {
      const rect = rows.current.get(id)?.getBoundingClientRect();
      return rect ? rect.top + rect.height / 2 : Number.NEGATIVE_INFINITY;
    });
    const slot = slotAt(y, middles);
    return latest.current.offeredSlots.includes(slot) ? slot : null;
  };

  const startPress = (roleId: string, event: ReactPointerEvent) => {
    if (event.button !== 0 || !latest.current.enabled) return;
    finish();
    endedDrag.current = false;
    press.current = { roleId, startY: event.clientY, dragging: false };
    let slot: number | null = null;

    const move = (moved: PointerEvent) => {
      const current = press.current;
      if (!current) return;
      if (!current.dragging) {
        if (Math.abs(moved.clientY - current.startY) < DRAG_THRESHOLD_PX) return;
        current.dragging = true;
        setDraggingId(current.roleId);
      }
      moved.preventDefault();
      slot = slotUnder(moved.clientY);
      setHoverSlot(slot);
    };
    const release = () => {
      const current = press.current;
      const dropped = current?.dragging && slot !== null && latest.current.enabled ? slot : null;
      finish();
      if (current && dropped !== null) latest.current.onDrop(current.roleId, dropped);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', release);
    window.addEventListener('pointercancel', finish);
    window.addEventListener('blur', finish);
    detach.current = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', release);
      window.removeEventListener('pointercancel', finish);
      window.removeEventListener('blur', finish);
    };
  };

  return {
    draggingId,
    hoverSlot,
    registerRow: (roleId, element) => {
      if (element) rows.current.set(roleId, element);
      else rows.current.delete(roleId);
    },
    startPress,
    consumeDragClick: () => {
      const ended = endedDrag.current;
      endedDrag.current = false;
      return ended;
    },
  };
}
