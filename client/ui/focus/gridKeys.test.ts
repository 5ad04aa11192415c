import { describe, expect, it } from 'vitest';
import { gridMove, gridRows } from './gridKeys';

describe('gridMove in 19 cells of 8 columns', () => {
  it.each([
    { key: 'ArrowRight', from: 0, to: 1 },
    { key: 'ArrowRight', from: 7, to: 8 },
    { key: 'ArrowRight', from: 18, to: 18 },
    { key: 'ArrowLeft', from: 0, to: 0 },
    { key: 'ArrowDown', from: 3, to: 11 },
    { key: 'ArrowDown', from: 12, to: 12 },
    { key: 'ArrowUp', from: 11, to: 3 },
    { key: 'ArrowUp', from: 3, to: 3 },
    { key: 'Home', from: 13, to: 8 },
    { key: 'End', from: 9, to: 15 },
    { key: 'End', from: 17, to: 18 },
    { key: 'Home', from: 13, to: 0, ctrl: true },
    { key: 'End', from: 2, to: 18, ctrl: true },
    { key: 'a', from: 2, to: null },
  ])('$key from $from goes to $to', ({ key, from, to, ctrl = false }) => {
    expect(gridMove(key, ctrl, from, 19, 8)).toBe(to);
  });

  it('splits cells into rows', () => {
    expect(gridRows([1, 2, 3, 4, 5], 2)).toEqual([[1, 2], [3, 4], [5]]);
  });
});
