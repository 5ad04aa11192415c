// Loading and saving the permission rules of one channel or category. Saving replaces every rule
// of that channel or category, then reloads the server's structure: the user's own effective
// permissions (and which channels they see) may have changed.
import { loadServerSnapshot, serverApi } from '../../account/api';
import type { PermissionOverride } from './serverRecords';
import { reconcileActiveChannels } from './serverStructure';
import { useServerStore } from './serverStore';

export type OverrideResource = { kind: 'channel'; id: string } | { kind: 'category'; id: string };

type OverrideApi = Pick<
  typeof serverApi,
  'getChannelPermissions' | 'getCategoryPermissions' | 'replaceChannelPermissions' | 'replaceCategoryPermissions'
>;

export interface OverrideEditingDeps {
  api: OverrideApi;
  reloadStructure(serverId: string): Promise<unknown>;
  /** Moves the selection off a channel the new rules hide from the user. */
  settleSelection(serverId: string): void;
}

export function createOverrideEditing(deps: OverrideEditingDeps) {
  return {
    async load(serverId: string, resource: OverrideResource): Promise<PermissionOverride[]> {
      const rules =
        resource.kind === 'channel'
          ? await deps.api.getChannelPermissions(serverId, resource.id)
          : await deps.api.getCategoryPermissions(serverId, resource.id);
      return Array.isArray(rules) ? rules : [];
    },

    async save(serverId: string, resource: OverrideResource, rules: PermissionOverride[]): Promise<void> {
      if (resource.kind === 'channel') await deps.api.replaceChannelPermissions(serverId, resource.id, rules);
      else await deps.api.replaceCategoryPermissions(serverId, resource.id, rules);
      await deps.reloadStructure(serverId).catch(() => undefined);
      deps.settleSelection(serverId);
    },
  };
}

export type OverrideEditing = ReturnType<typeof createOverrideEditing>;

export const overrideEditing = createOverrideEditing({
  api: serverApi,
  reloadStructure: (serverId) => loadServerSnapshot(serverId),
  settleSelection: (serverId) => reconcileActiveChannels(useServerStore, serverId),
});
