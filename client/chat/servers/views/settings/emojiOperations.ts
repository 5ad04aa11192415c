// Listing, creating, renaming and deleting a server's custom emoji. Each change waits for the
// service; a new emoji also reloads the structure so pickers elsewhere see it.
import type { UploadRequest } from '../../../../account/api';
import type { CustomEmoji, UploadSession } from '../../../../account/records';

export interface EmojiApi {
  getEmojis(serverId: string): Promise<CustomEmoji[]>;
  createEmojiUploadSession(serverId: string, upload: UploadRequest): Promise<UploadSession>;
  createEmoji(serverId: string, emoji: { name: string; objectKey: string; isAnimated: boolean }): Promise<void>;
  updateEmoji(serverId: string, emojiId: string, name: string): Promise<void>;
  deleteEmoji(serverId: string, emojiId: string): Promise<void>;
}

export interface EmojiOperationDeps {
  api: EmojiApi;
  uploadFile(
    file: File,
    flow: { createSession(request: UploadRequest): Promise<UploadSession>; complete(objectKey: string): Promise<void> },
  ): Promise<void>;
  reloadStructure(serverId: string): Promise<unknown>;
}

export interface EmojiCatalog {
  own: CustomEmoji[];
  external: CustomEmoji[];
}

export function splitCatalog(emojis: readonly CustomEmoji[]): EmojiCatalog {
  return { own: emojis.filter((emoji) => !emoji.isExternal), external: emojis.filter((emoji) => emoji.isExternal) };
}

export function createEmojiOperations(deps: EmojiOperationDeps) {
  return {
    load: async (serverId: string): Promise<EmojiCatalog> => splitCatalog(await deps.api.getEmojis(serverId)),

    async create(serverId: string, emoji: { name: string; isAnimated: boolean; file: File }): Promise<void> {
      await deps.uploadFile(emoji.file, {
        createSession: (request) => deps.api.createEmojiUploadSession(serverId, request),
        complete: (objectKey) =>
          deps.api.createEmoji(serverId, { name: emoji.name, objectKey, isAnimated: emoji.isAnimated }),
      });
      await deps.reloadStructure(serverId).catch(() => undefined);
    },

    rename: (serverId: string, emojiId: string, name: string) => deps.api.updateEmoji(serverId, emojiId, name),
    remove: (serverId: string, emojiId: string) => deps.api.deleteEmoji(serverId, emojiId),
  };
}

export type EmojiOperations = ReturnType<typeof createEmojiOperations>;
