// The panel's rows in screen order: categories with their channels unless collapsed, and the
// channels outside any category, as the layout model orders them.
import { buildChannelTree } from '../../channelLayout';
import type { Channel, ChannelCategory } from '../../serverRecords';

export type PanelRow =
  | { kind: 'category'; id: string; category: ChannelCategory; collapsed: boolean; childCount: number }
  | { kind: 'channel'; id: string; channel: Channel; categoryId: string | null };

export function panelRows(
  categories: readonly ChannelCategory[],
  channels: readonly Channel[],
  collapsed: ReadonlySet<string>,
): PanelRow[] {
  const tree = buildChannelTree(categories, channels);
  const rows: PanelRow[] = [];
  for (const entry of tree.topLevel) {
    if (entry.kind === 'channel') {
      rows.push({ kind: 'channel', id: entry.id, channel: entry.channel, categoryId: null });
      continue;
    }
    const children = tree.byCategory[entry.id] ?? [];
    const isCollapsed = collapsed.has(entry.id);
    rows.push({
      kind: 'category',
      id: entry.id,
      category: entry.category,
      collapsed: isCollapsed,
      childCount: children.length,
    });
    if (isCollapsed) continue;
    for (const channel of children) rows.push({ kind: 'channel', id: channel.id, channel, categoryId: entry.id });
  }
  return rows;
}

/** Collapsed categories per server, kept while the panel is shown. */
export type CollapseMemory = Readonly<Record<string, readonly string[]>>;

export function collapsedIn(memory: CollapseMemory, serverId: string): ReadonlySet<string> {
  return new Set(memory[serverId] ?? []);
}

export function toggleCollapsed(memory: CollapseMemory, serverId: string, categoryId: string): CollapseMemory {
  const current = memory[serverId] ?? [];
  const next = current.includes(categoryId) ? current.filter((id) => id !== categoryId) : [...current, categoryId];
  return { ...memory, [serverId]: next };
}
