// Role, mute and moderation actions on members, and paging the member directory. Role and mute
// changes show at once and are put back when the service refuses them; moderation actions reload
// the structure afterwards either way, so the panel shows the service's truth.
import type { StoreApi } from 'zustand';
import type { MemberDirectoryPage } from '../servers/serverRecords';
import type { ServerStore } from '../servers/serverStore';

export interface TimeoutRequest {
  durationMinutes: number | null;
  untilUtc: string | null;
  reason: string | null;
}

export interface MemberApi {
  getMemberDirectoryPage(serverId: string, options: { cursor?: string | null }): Promise<MemberDirectoryPage>;
  updateMemberRoles(serverId: string, userId: string, roleIds: string[]): Promise<void>;
  updateMemberMute(serverId: string, userId: string, isMuted: boolean): Promise<void>;
  applyMemberTimeout(serverId: string, userId: string, timeout: TimeoutRequest): Promise<void>;
  clearMemberTimeout(serverId: string, userId: string): Promise<void>;
  applyMemberBan(serverId: string, userId: string, reason?: string | null): Promise<void>;
  kickMember(serverId: string, userId: string): Promise<void>;
  moveMemberVoiceChannel(serverId: string, userId: string, channelId: string): Promise<void>;
  updateOwnMentionPreference(
    serverId: string,
    mentionsEnabled: boolean,
  ): Promise<{ userId: string; mentionsEnabled: boolean }>;
}

export interface MemberOperationDeps {
  servers: StoreApi<ServerStore>;
  api: MemberApi;
  reloadStructure(serverId: string): Promise<unknown>;
}

export function createMemberOperations(deps: MemberOperationDeps) {
  const store = () => deps.servers.getState();
  const reload = (serverId: string) => deps.reloadStructure(serverId).catch(() => undefined);
  const memberOf = (serverId: string, userId: string) =>
    (store().members[serverId] ?? []).find((m) => m.userId === userId) ??
    (store().memberDirectory[serverId] ?? []).find((m) => m.userId === userId);

  /** Runs a moderation call and reloads the structure after it, whatever the outcome. */
  async function moderate(serverId: string, call: () => Promise<void>): Promise<void> {
    try {
      await call();
    } finally {
      await reload(serverId);
    }
  }

  return {
    /** Fetches the directory's next page; does nothing without a cursor or while one loads. */
    async loadNextDirectoryPage(serverId: string): Promise<void> {
      const state = store().memberDirectoryState[serverId];
      if (!state?.nextCursor || state.loading) return;
      store().setMemberDirectoryLoading(serverId, true);
      try {
        const page = await deps.api.getMemberDirectoryPage(serverId, { cursor: state.nextCursor });
        store().appendMemberDirectoryPage(serverId, page);
      } catch (error) {
        store().setMemberDirectoryLoading(serverId, false);
        throw error;
      }
    },

    async toggleRole(serverId: string, userId: string, roleId: string): Promise<void> {
      const before = memberOf(serverId, userId)?.roleIds ?? [];
      const after = before.includes(roleId) ? before.filter((id) => id !== roleId) : [...before, roleId];
      store().updateMemberRoles(serverId, userId, after);
      try {
        await deps.api.updateMemberRoles(serverId, userId, after);
      } catch (error) {
        store().updateMemberRoles(serverId, userId, before);
        await reload(serverId);
        throw error;
      }
    },

    async toggleServerMute(serverId: string, userId: string): Promise<void> {
      const before = memberOf(serverId, userId)?.isMuted ?? false;
      store().updateMemberMute(serverId, userId, !before);
      try {
        await deps.api.updateMemberMute(serverId, userId, !before);
      } catch (error) {
        store().updateMemberMute(serverId, userId, before);
        await reload(serverId);
        throw error;
      }
    },

    applyTimeout: (serverId: string, userId: string, timeout: TimeoutRequest) =>
      moderate(serverId, () => deps.api.applyMemberTimeout(serverId, userId, timeout)),
    clearTimeout: (serverId: string, userId: string) =>
      moderate(serverId, () => deps.api.clearMemberTimeout(serverId, userId)),
    ban: (serverId: string, userId: string, reason: string | null) =>
      moderate(serverId, () => deps.api.applyMemberBan(serverId, userId, reason)),
    kick: (serverId: string, userId: string) => moderate(serverId, () => deps.api.kickMember(serverId, userId)),
    moveToVoiceChannel: (serverId: string, userId: string, channelId: string) =>
      deps.api.moveMemberVoiceChannel(serverId, userId, channelId),

    /** The user's own mention preference: shown at once, the stored value applied after. */
    async setOwnMentions(serverId: string, userId: string, enabled: boolean): Promise<void> {
      const before = memberOf(serverId, userId)?.mentionsEnabled ?? true;
      store().updateMemberMentionsEnabled(serverId, userId, enabled);
      try {
        const saved = await deps.api.updateOwnMentionPreference(serverId, enabled);
        store().updateMemberMentionsEnabled(serverId, userId, saved.mentionsEnabled);
      } catch (error) {
        store().updateMemberMentionsEnabled(serverId, userId, before);
        throw error;
      }
    },
  };
}

export type MemberOperations = ReturnType<typeof createMemberOperations>;
