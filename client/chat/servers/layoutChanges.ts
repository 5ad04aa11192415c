// Changing the channel layout: the new order shows at once, the service is told, and a refusal
// puts the old order back, tells the user and reloads the structure.
import type { StoreApi } from 'zustand';
import type { ChannelLayout } from '../../account/api';
import { t } from '../../foundation/i18n';
import {
  layoutRequest,
  moveLayoutItem,
  NEW_CHANNEL_POSITION,
  type LayoutItem,
  type LayoutTarget,
} from './channelLayout';
import type { Channel, ChannelCategory } from './serverRecords';
import type { ServerStore } from './serverStore';

export const REORDER_FAILED_KEY = 'channelSidebar.reorderFailed';

export interface LayoutChangeDeps {
  servers: StoreApi<ServerStore>;
  reorderChannelLayout(serverId: string, layout: ChannelLayout): Promise<void>;
  /** Reloads the structure without touching the selection. */
  reloadStructure(serverId: string): Promise<unknown>;
  notifyError(text: string): void;
}

export type LayoutChangeResult = 'saved' | 'unchanged' | 'refused' | 'impossible';

/** True when the move left every category and channel where it was. */
function sameLayout(
  before: { categories: readonly object[]; channels: readonly object[] },
  after: typeof before,
): boolean {
  return (
    before.categories.every((category, index) => category === after.categories[index]) &&
    before.channels.every((channel, index) => channel === after.channels[index])
  );
}

export async function moveInLayout(
  serverId: string,
  item: LayoutItem,
  target: LayoutTarget,
  deps: LayoutChangeDeps,
): Promise<LayoutChangeResult> {
  const state = deps.servers.getState();
  const before = { categories: state.categories[serverId] ?? [], channels: state.channels[serverId] ?? [] };
  const after = moveLayoutItem(before, item, target);
  if (!after) return 'impossible';
  // A drop right next to the item's own place changes nothing and needs no request.
  if (sameLayout(before, after)) return 'unchanged';
  state.setLayout(serverId, after.categories, after.channels);
  try {
    await deps.reorderChannelLayout(serverId, layoutRequest(after));
    return 'saved';
  } catch {
    // Put the old order back at once; the reload then brings whatever the service holds.
    const current = deps.servers.getState();
    if (current.categories[serverId] === after.categories && current.channels[serverId] === after.channels) {
      current.setLayout(serverId, before.categories, before.channels);
    }
    deps.notifyError(t(REORDER_FAILED_KEY));
    await deps.reloadStructure(serverId).catch(() => undefined);
    return 'refused';
  }
}

/**
 * Places a channel the service has just created where the user asked for it: it joins the list
 * last, then moves into place. When that place no longer exists, the structure is reloaded.
 */
export async function placeNewChannel(
  serverId: string,
  channel: Channel,
  target: LayoutTarget,
  deps: LayoutChangeDeps,
): Promise<LayoutChangeResult> {
  deps.servers.getState().addChannel(serverId, { ...channel, position: NEW_CHANNEL_POSITION });
  const result = await moveInLayout(serverId, { kind: 'channel', id: channel.id }, target, deps);
  if (result === 'impossible') await deps.reloadStructure(serverId).catch(() => undefined);
  return result;
}

/** Like placeNewChannel, for a category (which only ever sits at the top level). */
export async function placeNewCategory(
  serverId: string,
  category: ChannelCategory,
  index: number,
  deps: LayoutChangeDeps,
): Promise<LayoutChangeResult> {
  deps.servers.getState().addCategory(serverId, { ...category, position: NEW_CHANNEL_POSITION });
  const result = await moveInLayout(serverId, { kind: 'category', id: category.id }, { kind: 'top', index }, deps);
  if (result === 'impossible') await deps.reloadStructure(serverId).catch(() => undefined);
  return result;
}
