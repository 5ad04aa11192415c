// Creating, renaming, deleting and moving channels and categories from the channel panel. Each
// edit waits for the service (the layout alone is applied first and undone on refusal) and then
// reloads the server's structure so the panel shows what the service holds.
import type { StoreApi } from 'zustand';
import { loadServerSnapshot, serverApi } from '../../account/api';
import { toast } from '../../ui/toasts/toastStore';
import type { LayoutItem, LayoutTarget } from './channelLayout';
import {
  moveInLayout,
  placeNewCategory,
  placeNewChannel,
  type LayoutChangeDeps,
  type LayoutChangeResult,
} from './layoutChanges';
import type { ChannelType } from './serverRecords';
import { reconcileActiveChannels } from './serverStructure';
import { useServerStore, type ServerStore } from './serverStore';

/** The longest short description a channel may carry (counted after trimming). */
export const CHANNEL_TOPIC_MAX = 120;

export interface ChannelDraft {
  name: string;
  type: ChannelType;
  topic: string;
}

type EditingApi = Pick<
  typeof serverApi,
  | 'createChannel'
  | 'updateChannel'
  | 'deleteChannel'
  | 'createCategory'
  | 'updateCategory'
  | 'deleteCategory'
  | 'reorderChannelLayout'
>;

export interface ChannelEditingDeps {
  servers: StoreApi<ServerStore>;
  api: EditingApi;
  reloadStructure(serverId: string): Promise<unknown>;
  notifyError(text: string): void;
}

/**
 * A deleted channel may be the one on screen; waiting for the hub's refresh to move the user off
 * it would leave them in a channel that no longer exists (and forever, when the hub is down).
 */
function settleSelection(deps: ChannelEditingDeps, serverId: string): void {
  reconcileActiveChannels(deps.servers, serverId);
}

/** Whether a draft may be sent: a name, and a description within the limit. */
export function channelDraftValid(draft: Pick<ChannelDraft, 'name' | 'topic'>): boolean {
  return draft.name.trim() !== '' && draft.topic.trim().length <= CHANNEL_TOPIC_MAX;
}

export function createChannelEditing(deps: ChannelEditingDeps) {
  const layoutDeps: LayoutChangeDeps = {
    servers: deps.servers,
    reorderChannelLayout: (serverId, layout) => deps.api.reorderChannelLayout(serverId, layout),
    reloadStructure: deps.reloadStructure,
    notifyError: deps.notifyError,
  };
  // A reload that fails leaves the panel as it is; the next hub refresh corrects it.
  const reload = (serverId: string) => deps.reloadStructure(serverId).catch(() => undefined);

  return {
    /** Creates the channel and moves it to the chosen place (the category's end by default). */
    async createChannel(serverId: string, draft: ChannelDraft, target: LayoutTarget): Promise<void> {
      const categoryId = target.kind === 'category' ? target.categoryId : null;
      const created = await deps.api.createChannel(serverId, {
        name: draft.name.trim(),
        topic: draft.topic.trim() || null,
        type: draft.type,
        categoryId,
      });
      await placeNewChannel(serverId, { ...created, categoryId }, target, layoutDeps);
      await reload(serverId);
    },

    async createCategory(serverId: string, name: string, topIndex: number): Promise<void> {
      const created = await deps.api.createCategory(serverId, name.trim());
      await placeNewCategory(serverId, created, topIndex, layoutDeps);
      await reload(serverId);
    },

    async updateChannel(serverId: string, channelId: string, change: { name: string; topic: string }): Promise<void> {
      await deps.api.updateChannel(serverId, channelId, {
        name: change.name.trim(),
        topic: change.topic.trim() || null,
      });
      await reload(serverId);
    },

    async updateCategory(serverId: string, categoryId: string, name: string): Promise<void> {
      await deps.api.updateCategory(serverId, categoryId, name.trim());
      await reload(serverId);
    },

    async deleteItem(serverId: string, item: LayoutItem): Promise<void> {
      if (item.kind === 'channel') await deps.api.deleteChannel(serverId, item.id);
      else await deps.api.deleteCategory(serverId, item.id);
      await reload(serverId);
      settleSelection(deps, serverId);
    },

    /** Drag and keyboard moves: shown at once, undone with a notice when the service refuses. */
    moveItem(serverId: string, item: LayoutItem, target: LayoutTarget): Promise<LayoutChangeResult> {
      return moveInLayout(serverId, item, target, layoutDeps);
    },
  };
}

export type ChannelEditing = ReturnType<typeof createChannelEditing>;

/** The session's channel editing, on the real service and stores. */
export const channelEditing = createChannelEditing({
  servers: useServerStore,
  api: serverApi,
  reloadStructure: (serverId) => loadServerSnapshot(serverId),
  notifyError: (text) => toast.error(text),
});
