// The channel panel's layout: a top level mixing categories and uncategorised channels, and one
// sequence of channels per category. Moves are pure: they return renumbered copies (or null when
// the move is impossible), which the store applies at once before the service confirms.
import type { ChannelLayout } from '../../account/api';
import { compareText } from '../../foundation/i18n';
import type { Channel, ChannelCategory } from './serverRecords';

export type LayoutEntry =
  { kind: 'category'; id: string; category: ChannelCategory } | { kind: 'channel'; id: string; channel: Channel };

export interface ChannelTree {
  topLevel: LayoutEntry[];
  /** Channels of each category, in display order. */
  byCategory: Record<string, Channel[]>;
}

export type LayoutItem = { kind: 'category'; id: string } | { kind: 'channel'; id: string };

export type LayoutTarget = { kind: 'top'; index: number } | { kind: 'category'; categoryId: string; index: number };

export interface Layout {
  categories: ChannelCategory[];
  channels: Channel[];
}

function byPositionThenId(a: { position: number; id: string }, b: { position: number; id: string }): number {
  return a.position - b.position || compareText(a.id, b.id);
}

function entryOrder(a: LayoutEntry, b: LayoutEntry): number {
  const left = a.kind === 'category' ? a.category : a.channel;
  const right = b.kind === 'category' ? b.category : b.channel;
  return byPositionThenId(left, right);
}

/**
 * Orders the panel. A channel naming a category this client does not hold is shown at the top
 * level rather than hidden.
 */
export function buildChannelTree(categories: readonly ChannelCategory[], channels: readonly Channel[]): ChannelTree {
  const byCategory: Record<string, Channel[]> = {};
  for (const category of categories) byCategory[category.id] = [];
  const topLevel: LayoutEntry[] = categories.map((category) => ({ kind: 'category', id: category.id, category }));
  for (const channel of channels) {
    const inCategory = channel.categoryId ? byCategory[channel.categoryId] : undefined;
    if (inCategory) inCategory.push(channel);
    else topLevel.push({ kind: 'channel', id: channel.id, channel });
  }
  topLevel.sort(entryOrder);
  for (const list of Object.values(byCategory)) list.sort(byPositionThenId);
  return { topLevel, byCategory };
}

/** Every channel in the order the panel shows it. */
export function channelsInDisplayOrder(
  categories: readonly ChannelCategory[],
  channels: readonly Channel[],
): Channel[] {
  const tree = buildChannelTree(categories, channels);
  return tree.topLevel.flatMap((entry) => (entry.kind === 'channel' ? [entry.channel] : tree.byCategory[entry.id]));
}

function clamp(index: number, length: number): number {
  return Math.min(Math.max(Math.trunc(index), 0), length);
}

type Slot = { kind: 'category'; id: string } | { kind: 'channel'; id: string; categoryId: string | null };

export function moveLayoutItem(layout: Layout, item: LayoutItem, target: LayoutTarget): Layout | null {
  const tree = buildChannelTree(layout.categories, layout.channels);
  const top: Slot[] = tree.topLevel.map((entry) =>
    entry.kind === 'category'
      ? { kind: 'category', id: entry.id }
      : { kind: 'channel', id: entry.id, categoryId: null },
  );
  const inCategory: Record<string, Slot[]> = {};
  for (const [categoryId, list] of Object.entries(tree.byCategory)) {
    inCategory[categoryId] = list.map((channel) => ({ kind: 'channel', id: channel.id, categoryId }));
  }

  // Take the item out of its sequence.
  let removedFrom: { sequence: 'top' } | { sequence: 'category'; categoryId: string } | null = null;
  let removedIndex = -1;
  const topIndex = top.findIndex((slot) => slot.kind === item.kind && slot.id === item.id);
  if (topIndex >= 0) {
    removedFrom = { sequence: 'top' };
    removedIndex = topIndex;
    top.splice(topIndex, 1);
  } else if (item.kind === 'channel') {
    for (const [categoryId, list] of Object.entries(inCategory)) {
      const index = list.findIndex((slot) => slot.id === item.id);
      if (index >= 0) {
        removedFrom = { sequence: 'category', categoryId };
        removedIndex = index;
        list.splice(index, 1);
        break;
      }
    }
  }
  if (!removedFrom) return null;

  // Put it in its new place; indexes name slots of the sequence as it was before the removal.
  if (target.kind === 'top') {
    const index = removedFrom.sequence === 'top' && removedIndex < target.index ? target.index - 1 : target.index;
    top.splice(clamp(index, top.length), 0, item.kind === 'category' ? item : { ...item, categoryId: null });
  } else {
    const list = inCategory[target.categoryId];
    if (item.kind === 'category' || !list) return null;
    const cameFromHere =
      removedFrom.sequence === 'category' &&
      removedFrom.categoryId === target.categoryId &&
      removedIndex < target.index;
    const index = cameFromHere ? target.index - 1 : target.index;
    list.splice(clamp(index, list.length), 0, { kind: 'channel', id: item.id, categoryId: target.categoryId });
  }

  // Renumber every sequence from zero.
  const categoryPositions = new Map<string, number>();
  const channelPlaces = new Map<string, { categoryId: string | null; position: number }>();
  top.forEach((slot, position) => {
    if (slot.kind === 'category') categoryPositions.set(slot.id, position);
    else channelPlaces.set(slot.id, { categoryId: null, position });
  });
  for (const [categoryId, list] of Object.entries(inCategory)) {
    list.forEach((slot, position) => channelPlaces.set(slot.id, { categoryId, position }));
  }
  return {
    categories: layout.categories.map((category) => {
      const position = categoryPositions.get(category.id) ?? category.position;
      return position === category.position ? category : { ...category, position };
    }),
    channels: layout.channels.map((channel) => {
      const place = channelPlaces.get(channel.id);
      if (!place || (place.position === channel.position && place.categoryId === (channel.categoryId ?? null))) {
        return channel;
      }
      return { ...channel, categoryId: place.categoryId, position: place.position };
    }),
  };
}

/** The whole layout as the service's reorder request wants it. */
export function layoutRequest(layout: Layout): ChannelLayout {
  return {
    categories: layout.categories.map((category) => ({ id: category.id, position: category.position })),
    channels: layout.channels.map((channel) => ({
      id: channel.id,
      categoryId: channel.categoryId ?? null,
      position: channel.position,
    })),
  };
}

/** Position given to a freshly created channel so it sorts last until it is moved into place. */
export const NEW_CHANNEL_POSITION = Number.MAX_SAFE_INTEGER;
