import { describe, expect, it } from 'vitest';
import { category, channel, server } from '../../../testing/communityFactory';
import type { LayoutItem } from '../../channelLayout';
import { dropSlotAt, passedDragThreshold, stepTarget, type RowBox } from './dropTargets';
import { collapsedIn, panelRows, toggleCollapsed } from './panelRows';
import { gapMenuEntries, headerMenuEntries, rowMenuEntries } from './treeMenus';

// Screen: t1 | catA (a1, a2) | catB (collapsed, 3 channels) | t2 — each row 20 px high.
const rows: RowBox[] = [
  { kind: 'channel', id: 't1', categoryId: null },
  { kind: 'category', id: 'catA', categoryId: null, collapsed: false, childCount: 2 },
  { kind: 'channel', id: 'a1', categoryId: 'catA' },
  { kind: 'channel', id: 'a2', categoryId: 'catA' },
  { kind: 'category', id: 'catB', categoryId: null, collapsed: true, childCount: 3 },
  { kind: 'channel', id: 't2', categoryId: null },
].map((row, index) => ({ ...row, top: index * 20, bottom: index * 20 + 20 }) as RowBox);

const channelItem: LayoutItem = { kind: 'channel', id: 'x' };
const categoryItem: LayoutItem = { kind: 'category', id: 'catA' };

describe('drag threshold', () => {
  it.each([
    [{ x: 0, y: 0 }, { x: 0, y: 0 }, false],
    [{ x: 0, y: 0 }, { x: 5, y: 0 }, false],
    [{ x: 0, y: 0 }, { x: 4, y: 4 }, false],
    [{ x: 0, y: 0 }, { x: 0, y: 6 }, true],
    [{ x: 10, y: 10 }, { x: 5, y: 6 }, true],
  ])('from %o to %o passes: %s', (start, now, expected) => {
    expect(passedDragThreshold(start, now)).toBe(expected);
  });
});

describe('drop slot under the pointer', () => {
  it.each<[string, number, LayoutItem, object, string, 'before' | 'after']>([
    ['above everything: top start', -5, channelItem, { kind: 'top', index: 0 }, 'channel:t1', 'before'],
    ['upper half of a top channel', 25, channelItem, { kind: 'top', index: 1 }, 'category:catA', 'before'],
    [
      'lower half of an open category header: its start',
      35,
      channelItem,
      { kind: 'category', categoryId: 'catA', index: 0 },
      'category:catA',
      'after',
    ],
    [
      'upper half of a nested channel',
      62,
      channelItem,
      { kind: 'category', categoryId: 'catA', index: 1 },
      'channel:a2',
      'before',
    ],
    [
      'lower half of the last nested channel: category end',
      75,
      channelItem,
      { kind: 'category', categoryId: 'catA', index: 2 },
      'channel:a2',
      'after',
    ],
    [
      'lower half of a collapsed category: its end',
      95,
      channelItem,
      { kind: 'category', categoryId: 'catB', index: 3 },
      'category:catB',
      'after',
    ],
    ['below everything: top end', 500, channelItem, { kind: 'top', index: 4 }, 'channel:t2', 'after'],
    [
      'a category over a nested channel lands after that category',
      45,
      categoryItem,
      { kind: 'top', index: 2 },
      'channel:a2',
      'after',
    ],
    [
      'a category over a header lower half lands after its block',
      35,
      categoryItem,
      { kind: 'top', index: 2 },
      'channel:a2',
      'after',
    ],
    [
      'a category over a collapsed header upper half',
      82,
      categoryItem,
      { kind: 'top', index: 2 },
      'category:catB',
      'before',
    ],
  ])('%s', (_name, y, item, target, key, edge) => {
    expect(dropSlotAt(rows, y, item)).toEqual({ target, rowKey: key, edge });
  });

  it('a category never lands inside a category', () => {
    for (let y = -10; y < 140; y += 3) expect(dropSlotAt(rows, y, categoryItem)?.target.kind).toBe('top');
  });

  it('offers nothing without rows', () => {
    expect(dropSlotAt([], 10, channelItem)).toBeNull();
  });
});

describe('keyboard moves', () => {
  it.each<[LayoutItem, -1 | 1, object | null]>([
    [{ kind: 'channel', id: 't1' }, -1, null],
    [{ kind: 'channel', id: 't1' }, 1, { kind: 'top', index: 2 }],
    [{ kind: 'category', id: 'catB' }, -1, { kind: 'top', index: 1 }],
    [{ kind: 'channel', id: 't2' }, 1, null],
    [{ kind: 'channel', id: 'a1' }, 1, { kind: 'category', categoryId: 'catA', index: 2 }],
    [{ kind: 'channel', id: 'a1' }, -1, null],
    [{ kind: 'channel', id: 'a2' }, -1, { kind: 'category', categoryId: 'catA', index: 0 }],
  ])('%o by %i', (item, direction, expected) => {
    expect(stepTarget(rows, item, direction)).toEqual(expected);
  });
});

describe('collapsed categories', () => {
  it('are remembered per server and hide only their own channels', () => {
    let memory = toggleCollapsed({}, 's1', 'catA');
    memory = toggleCollapsed(memory, 's2', 'other');
    const categories = [category('catA', 0), category('catB', 1)];
    const channels = [channel('a1', { categoryId: 'catA' }), channel('b1', { categoryId: 'catB' })];
    expect(panelRows(categories, channels, collapsedIn(memory, 's1')).map((row) => row.id)).toEqual([
      'catA',
      'catB',
      'b1',
    ]);
    expect(panelRows(categories, channels, collapsedIn(memory, 's2')).map((row) => row.id)).toEqual([
      'catA',
      'a1',
      'catB',
      'b1',
    ]);
    memory = toggleCollapsed(memory, 's1', 'catA');
    expect(collapsedIn(memory, 's1').size).toBe(0);
    expect(collapsedIn(memory, 's2').has('other')).toBe(true);
  });
});

describe('what the menus offer', () => {
  const as = (permissions: string[], ownerId = 'owner') => ({
    server: server('s1', { ownerId, currentUserPermissions: permissions }),
    currentUserId: 'me',
  });
  const shown = (entries: { action: string; disabled?: boolean }[]) =>
    entries.map((entry) => (entry.disabled ? `(${entry.action})` : entry.action)).join(' ');

  it.each<[string, ReturnType<typeof as>, string, string, string, string]>([
    ['a plain member', as([]), 'leaveServer', '', '', ''],
    [
      'the owner',
      as([], 'me'),
      'serverSettings createInvite createChannel createCategory deleteServer',
      'createChannel settings permissions delete',
      'settings permissions delete',
      'createChannel',
    ],
    [
      'an administrator',
      as(['Administrator']),
      'serverSettings createInvite createChannel createCategory leaveServer',
      'createChannel settings permissions delete',
      'settings permissions delete',
      'createChannel',
    ],
    [
      'a channel creator',
      as(['CreateChannels']),
      'createChannel createCategory leaveServer',
      'createChannel (settings) (permissions)',
      '',
      'createChannel',
    ],
    ['a channel editor', as(['EditChannels']), 'leaveServer', 'settings permissions', 'settings permissions', ''],
    [
      'a channel remover',
      as(['DeleteChannels']),
      'leaveServer',
      '(settings) (permissions) delete',
      '(settings) (permissions) delete',
      '',
    ],
    ['an inviter', as(['CreateInvites', 'ManageInvites']), 'serverSettings createInvite leaveServer', '', '', ''],
  ])('%s', (_name, context, header, categoryMenu, channelMenu, gap) => {
    expect(shown(headerMenuEntries(context))).toBe(header);
    expect(shown(rowMenuEntries(context, 'category'))).toBe(categoryMenu);
    expect(shown(rowMenuEntries(context, 'channel'))).toBe(channelMenu);
    expect(shown(gapMenuEntries(context))).toBe(gap);
  });
});
