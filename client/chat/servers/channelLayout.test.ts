import { describe, expect, it } from 'vitest';
import { category, channel } from '../testing/communityFactory';
import {
  buildChannelTree,
  layoutRequest,
  moveLayoutItem,
  type Layout,
  type LayoutItem,
  type LayoutTarget,
} from './channelLayout';

// Top level: t1, catA (a1, a2, a3), t2, catB (b1)
const layout: Layout = {
  categories: [category('catA', 1), category('catB', 3)],
  channels: [
    channel('t1', { position: 0 }),
    channel('t2', { position: 2 }),
    channel('a2', { categoryId: 'catA', position: 1 }),
    channel('a1', { categoryId: 'catA', position: 0 }),
    channel('a3', { categoryId: 'catA', position: 2 }),
    channel('b1', { categoryId: 'catB', position: 0 }),
  ],
};

function shape(result: Layout): string[] {
  const tree = buildChannelTree(result.categories, result.channels);
  return tree.topLevel.map((entry) =>
    entry.kind === 'channel' ? entry.id : `${entry.id}(${tree.byCategory[entry.id].map((c) => c.id).join(' ')})`,
  );
}

const ch = (id: string): LayoutItem => ({ kind: 'channel', id });
const cat = (id: string): LayoutItem => ({ kind: 'category', id });
const top = (index: number): LayoutTarget => ({ kind: 'top', index });
const into = (categoryId: string, index: number): LayoutTarget => ({ kind: 'category', categoryId, index });

describe('channel tree', () => {
  it('orders by position, ties by id, and shows channels of unknown categories at the top', () => {
    const tree = buildChannelTree(
      [category('k', 0)],
      [
        channel('z', { position: 0 }),
        channel('y', { position: 0 }),
        channel('lost', { categoryId: 'gone', position: 5 }),
      ],
    );
    expect(tree.topLevel.map((e) => e.id)).toEqual(['k', 'y', 'z', 'lost']);
  });
});

describe('layout moves', () => {
  it.each<[string, LayoutItem, LayoutTarget, string[] | null]>([
    ['unchanged when dropped right below its own place', ch('t1'), top(1), ['t1', 'catA(a1 a2 a3)', 't2', 'catB(b1)']],
    ['a top-level channel to the end', ch('t1'), top(4), ['catA(a1 a2 a3)', 't2', 'catB(b1)', 't1']],
    ['an index past the end is clamped', ch('t1'), top(99), ['catA(a1 a2 a3)', 't2', 'catB(b1)', 't1']],
    ['a negative index is clamped', ch('t2'), top(-3), ['t2', 't1', 'catA(a1 a2 a3)', 'catB(b1)']],
    ['a category upwards', cat('catB'), top(0), ['catB(b1)', 't1', 'catA(a1 a2 a3)', 't2']],
    ['a channel down inside its category', ch('a1'), into('catA', 2), ['t1', 'catA(a2 a1 a3)', 't2', 'catB(b1)']],
    [
      'a channel right below itself in its category',
      ch('a2'),
      into('catA', 2),
      ['t1', 'catA(a1 a2 a3)', 't2', 'catB(b1)'],
    ],
    ['a channel to another category', ch('a3'), into('catB', 0), ['t1', 'catA(a1 a2)', 't2', 'catB(a3 b1)']],
    ['a top-level channel into a category', ch('t2'), into('catA', 1), ['t1', 'catA(a1 t2 a2 a3)', 'catB(b1)']],
    ['a channel out of its category', ch('b1'), top(0), ['b1', 't1', 'catA(a1 a2 a3)', 't2', 'catB()']],
    ['a category into a category is refused', cat('catA'), into('catB', 0), null],
    ['an unknown item is refused', ch('nope'), top(0), null],
    ['an unknown target category is refused', ch('t1'), into('nope', 0), null],
  ])('%s', (_name, item, target, expected) => {
    const result = moveLayoutItem(layout, item, target);
    expect(result && shape(result)).toEqual(expected);
  });

  it('renumbers every sequence from zero and clears the category of top-level channels', () => {
    const result = moveLayoutItem(layout, ch('a1'), top(0))!;
    const request = layoutRequest(result);
    expect(request.categories).toEqual([
      { id: 'catA', position: 2 },
      { id: 'catB', position: 4 },
    ]);
    expect(request.channels).toEqual([
      { id: 't1', categoryId: null, position: 1 },
      { id: 't2', categoryId: null, position: 3 },
      { id: 'a2', categoryId: 'catA', position: 0 },
      { id: 'a1', categoryId: null, position: 0 },
      { id: 'a3', categoryId: 'catA', position: 1 },
      { id: 'b1', categoryId: 'catB', position: 0 },
    ]);
  });

  it('leaves the input untouched', () => {
    const copy = JSON.parse(JSON.stringify(layout));
    moveLayoutItem(layout, cat('catB'), top(0));
    expect(layout).toEqual(copy);
  });
});
