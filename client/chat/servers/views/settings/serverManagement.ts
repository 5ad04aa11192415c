// Creating, renaming, leaving and deleting a server, and changing its icon and banner. Views call
// these operations; each waits for the service, then updates the server store and reloads the
// structure so every panel shows what the service now holds.
import type { StoreApi } from 'zustand';
import type { UploadRequest } from '../../../../account/api';
import type { Server, UploadSession } from '../../../../account/records';
import type { ServerStore } from '../../serverStore';

export type ServerRemoval = 'leave' | 'delete';
/** Where the user asked: the rail moves on to the next server, the panel goes home. */
export type RemovalOrigin = 'rail' | 'panel';
export type ServerImage = 'icon' | 'background';

export interface ServerManagementApi {
  create(name: string): Promise<Server>;
  update(serverId: string, name: string): Promise<Server>;
  delete(serverId: string): Promise<void>;
  leave(serverId: string): Promise<void>;
  createIconUploadSession(serverId: string, upload: UploadRequest): Promise<UploadSession>;
  finalizeIconUpload(serverId: string, objectKey: string): Promise<Server>;
  deleteIcon(serverId: string): Promise<Server>;
  createBackgroundUploadSession(serverId: string, upload: UploadRequest): Promise<UploadSession>;
  finalizeBackgroundUpload(serverId: string, objectKey: string): Promise<Server>;
  deleteBackground(serverId: string): Promise<Server>;
}

export interface ServerManagementDeps {
  servers: StoreApi<ServerStore>;
  api: ServerManagementApi;
  /** The structure load without the selection reconcile. */
  reloadStructure(serverId: string): Promise<unknown>;
  /** Session, presigned post, completion. */
  uploadFile(
    file: File,
    flow: {
      createSession(request: UploadRequest): Promise<UploadSession>;
      complete(objectKey: string): Promise<Server>;
    },
  ): Promise<Server>;
  /** Leaves voice when the user is connected to one of these channels. */
  leaveVoiceIn(channelIds: ReadonlySet<string>): Promise<void>;
  leaveServerGroup(serverId: string): void;
  isServerWorkspace(): boolean;
  openServer(serverId: string): Promise<void>;
  openHome(): void;
}

export const SERVER_NAME_MAX_LENGTH = 100;

/** A usable server name: trimmed, not blank, at most 100 characters. */
export function validServerName(name: string): string | null {
  const trimmed = name.trim();
  return trimmed === '' || trimmed.length > SERVER_NAME_MAX_LENGTH ? null : trimmed;
}

export function createServerManagement(deps: ServerManagementDeps) {
  const store = () => deps.servers.getState();
  const reload = (serverId: string) => deps.reloadStructure(serverId).catch(() => undefined);

  const replaceAndReload = async (server: Server) => {
    store().updateServer(server);
    await reload(server.id);
  };

  return {
    /** Appends the new server to the list; opening it is the caller's choice. */
    async createServer(name: string): Promise<Server> {
      const valid = validServerName(name);
      if (valid === null) throw new RangeError('invalid server name');
      const server = await deps.api.create(valid);
      store().addServer(server);
      return server;
    },

    async renameServer(serverId: string, name: string): Promise<Server> {
      const valid = validServerName(name);
      if (valid === null) throw new RangeError('invalid server name');
      const server = await deps.api.update(serverId, valid);
      await replaceAndReload(server);
      return server;
    },

    async uploadImage(serverId: string, image: ServerImage, file: File): Promise<Server> {
      const server = await deps.uploadFile(file, {
        createSession: (request) =>
          image === 'icon'
            ? deps.api.createIconUploadSession(serverId, request)
            : deps.api.createBackgroundUploadSession(serverId, request),
        complete: (objectKey) =>
          image === 'icon'
            ? deps.api.finalizeIconUpload(serverId, objectKey)
            : deps.api.finalizeBackgroundUpload(serverId, objectKey),
      });
      await replaceAndReload(server);
      return server;
    },

    async removeImage(serverId: string, image: ServerImage): Promise<Server> {
      const server = image === 'icon' ? await deps.api.deleteIcon(serverId) : await deps.api.deleteBackground(serverId);
      await replaceAndReload(server);
      return server;
    },

    /**
     * Leaves or deletes the server. Nothing local changes until the service agrees, so a refusal
     * leaves the user exactly where they were.
     */
    async removeServer(serverId: string, removal: ServerRemoval, origin: RemovalOrigin): Promise<void> {
      const before = store();
      const wasOnScreen = before.activeServerId === serverId && deps.isServerWorkspace();
      const voiceChannels = new Set(
        (before.channels[serverId] ?? []).filter((channel) => channel.type === 'voice').map((channel) => channel.id),
      );
      await deps.leaveVoiceIn(voiceChannels);
      if (removal === 'delete') await deps.api.delete(serverId);
      else await deps.api.leave(serverId);
      deps.leaveServerGroup(serverId);
      store().removeServer(serverId);
      if (origin === 'panel') {
        deps.openHome();
        return;
      }
      const next = store().servers[0];
      if (wasOnScreen && next) await deps.openServer(next.id).catch(() => undefined);
    },
  };
}

export type ServerManagement = ReturnType<typeof createServerManagement>;
