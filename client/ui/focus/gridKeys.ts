// Arrow-key movement inside a grid of equal cells laid out in rows of `columns` (an emoji picker):
// one cell is the grid's tab stop; arrows move by one cell or one row, Home and End go to the row's
// ends, Ctrl+Home and Ctrl+End to the grid's. Nothing wraps, as in a spreadsheet.

/** The index the key moves to, or null when the key is not a grid key. */
export function gridMove(key: string, ctrl: boolean, index: number, count: number, columns: number): number | null {
  if (count === 0) return null;
  const rowStart = index - (index % columns);
  const target =
    key === 'ArrowRight' ? index + 1
    : key === 'ArrowLeft' ? index - 1
    : key === 'ArrowDown' ? index + columns
    : key === 'ArrowUp' ? index - columns
    : key === 'Home' ? (ctrl ? 0 : rowStart)
    : key === 'End' ? (ctrl ? count - 1 : Math.min(rowStart + columns, count) - 1)
    : null;
  if (target === null) return null;
  if (target < 0 || target >= count) return index;
  return target;
}

/** The cells split into rows, for grid markup (each row a `role="row"`). */
export function gridRows<T>(cells: readonly T[], columns: number): T[][] {
  const rows: T[][] = [];
  for (let start = 0; start < cells.length; start += columns) rows.push(cells.slice(start, start + columns));
  return rows;
}
