// Where a context menu opens: at the pointer, but pulled in from the right and bottom edges so it
// never opens off screen.

export interface MenuPoint {
  x: number;
  y: number;
}

export interface MenuMargins {
  /** The menu's left edge stays at least this far from the viewport's right edge. */
  fromRight: number;
  /** The menu's top edge stays at least this far from the viewport's bottom edge. */
  fromBottom: number;
}

export function placeMenu(
  pointer: MenuPoint,
  viewport: { width: number; height: number },
  margins: MenuMargins,
): MenuPoint {
  return {
    x: Math.max(0, Math.min(pointer.x, viewport.width - margins.fromRight)),
    y: Math.max(0, Math.min(pointer.y, viewport.height - margins.fromBottom)),
  };
}
