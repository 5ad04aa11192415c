// Creating, saving, deleting and reordering roles. Edits wait for the service; a new order shows
// at once and is put back when the service refuses it.
import type { StoreApi } from 'zustand';
import type { RoleUpdate } from '../../../../account/api';
import type { Role } from '../../serverRecords';
import type { ServerStore } from '../../serverStore';

export interface RoleApi {
  createRole(serverId: string): Promise<Role>;
  updateRole(serverId: string, roleId: string, role: RoleUpdate): Promise<Role>;
  deleteRole(serverId: string, roleId: string): Promise<void>;
  reorderRoles(serverId: string, roleIds: string[]): Promise<void>;
}

export interface RoleOperationDeps {
  servers: StoreApi<ServerStore>;
  api: RoleApi;
  /** The structure load without the selection reconcile. */
  reloadStructure(serverId: string): Promise<unknown>;
}

/** Positions for a top-to-bottom order of the non-base roles: the top one ranks highest. */
export function withOrder(roles: readonly Role[], orderedIds: readonly string[]): Role[] {
  const positions = new Map(orderedIds.map((id, index) => [id, orderedIds.length - index]));
  return roles.map((role) => {
    const position = positions.get(role.id);
    return position === undefined || position === role.position ? role : { ...role, position };
  });
}

export function createRoleOperations(deps: RoleOperationDeps) {
  const store = () => deps.servers.getState();
  const reload = (serverId: string) => deps.reloadStructure(serverId).catch(() => undefined);

  return {
    async createRole(serverId: string): Promise<Role> {
      const role = await deps.api.createRole(serverId);
      await reload(serverId);
      return role;
    },

    async saveRole(serverId: string, roleId: string, update: RoleUpdate): Promise<Role> {
      const saved = await deps.api.updateRole(serverId, roleId, update);
      const roles = store().roles[serverId] ?? [];
      store().setRoles(
        serverId,
        roles.map((role) => (role.id === saved.id ? saved : role)),
      );
      await reload(serverId);
      return saved;
    },

    async deleteRole(serverId: string, roleId: string): Promise<void> {
      await deps.api.deleteRole(serverId, roleId);
      await reload(serverId);
    },

    async reorderRoles(serverId: string, orderedIds: string[]): Promise<void> {
      const before = store().roles[serverId] ?? [];
      const after = withOrder(before, orderedIds);
      store().setRoles(serverId, after);
      try {
        await deps.api.reorderRoles(serverId, orderedIds);
      } catch (error) {
        // Only undo our own change: a reload that landed meanwhile already holds the truth.
        if (store().roles[serverId] === after) store().setRoles(serverId, before);
        void reload(serverId);
        throw error;
      }
      await reload(serverId);
    },
  };
}

export type RoleOperations = ReturnType<typeof createRoleOperations>;
