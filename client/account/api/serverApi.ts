// Server management, channels, roles, members and moderation.
import { api, enc, query, trimmedOrNull } from './client';
import type {
  Ban,
  BotCommand,
  Channel,
  ChannelCategory,
  ChannelReadState,
  ChannelType,
  ChannelVoiceState,
  CustomEmoji,
  MemberDirectoryPage,
  ModerationLogEntry,
  PermissionOverride,
  Role,
  Server,
  ServerInvite,
  ServerMember,
} from '../records/community';
import type { UploadSession } from '../records/messages';

export const MEMBER_DIRECTORY_PAGE_SIZE = 120;
export const DEFAULT_INVITE_HOURS = 24;

export interface UploadRequest {
  fileName: string;
  contentType: string;
  size: number;
}

export interface RoleUpdate {
  name: string;
  colorHex: string;
  permissions: string[];
  displaySeparately: boolean;
  mentionable: boolean;
}

export interface ChannelLayout {
  categories: { id: string; position: number }[];
  channels: { id: string; categoryId: string | null; position: number }[];
}

const s = (serverId: string) => `/servers/${enc(serverId)}`;

/** A permission override as written: exactly the five target and permission fields. */
function overrideForWrite(override: PermissionOverride) {
  return {
    targetType: override.targetType,
    targetRoleId: override.targetRoleId,
    targetUserId: override.targetUserId,
    allowPermissions: override.allowPermissions,
    denyPermissions: override.denyPermissions,
  };
}

export function isAnimatedEmojiFile(fileName: string, contentType: string): boolean {
  return contentType === 'image/gif' || fileName.toLowerCase().endsWith('.gif');
}

export const serverApi = {
  getAll: async (): Promise<Server[]> => (await api.get('/servers')).data,
  getServer: async (serverId: string): Promise<Server> => (await api.get(s(serverId))).data,
  create: async (name: string): Promise<Server> => (await api.post('/servers', { name })).data,
  update: async (serverId: string, name: string): Promise<Server> =>
    (await api.patch(s(serverId), { name: name.trim() })).data,
  createIconUploadSession: async (serverId: string, upload: UploadRequest): Promise<UploadSession> =>
    (await api.post(`${s(serverId)}/icon/upload-session`, upload)).data,
  finalizeIconUpload: async (serverId: string, objectKey: string): Promise<Server> =>
    (await api.post(`${s(serverId)}/icon/complete`, { objectKey })).data,
  deleteIcon: async (serverId: string): Promise<Server> => (await api.delete(`${s(serverId)}/icon`)).data,
  createBackgroundUploadSession: async (serverId: string, upload: UploadRequest): Promise<UploadSession> =>
    (await api.post(`${s(serverId)}/background/upload-session`, upload)).data,
  finalizeBackgroundUpload: async (serverId: string, objectKey: string): Promise<Server> =>
    (await api.post(`${s(serverId)}/background/complete`, { objectKey })).data,
  deleteBackground: async (serverId: string): Promise<Server> => (await api.delete(`${s(serverId)}/background`)).data,
  delete: async (serverId: string): Promise<void> => {
    await api.delete(s(serverId));
  },
  leave: async (serverId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/membership`);
  },

  getChannels: async (serverId: string): Promise<Channel[]> => (await api.get(`${s(serverId)}/channels`)).data,
  getChannelCategories: async (serverId: string): Promise<ChannelCategory[]> =>
    (await api.get(`${s(serverId)}/channels/categories`)).data,
  createChannel: async (
    serverId: string,
    channel: { name: string; topic?: string | null; type: ChannelType; categoryId: string | null },
  ): Promise<Channel> =>
    (
      await api.post(`${s(serverId)}/channels`, {
        name: channel.name.trim(),
        topic: trimmedOrNull(channel.topic),
        type: channel.type,
        categoryId: channel.categoryId,
      })
    ).data,
  updateChannel: async (serverId: string, channelId: string, change: { name: string; topic?: string | null }) => {
    await api.patch(`${s(serverId)}/channels/${enc(channelId)}`, {
      name: change.name.trim(),
      topic: trimmedOrNull(change.topic),
    });
  },
  deleteChannel: async (serverId: string, channelId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/channels/${enc(channelId)}`);
  },
  createCategory: async (serverId: string, name: string): Promise<ChannelCategory> =>
    (await api.post(`${s(serverId)}/channels/categories`, { name: name.trim() })).data,
  updateCategory: async (serverId: string, categoryId: string, name: string): Promise<void> => {
    await api.patch(`${s(serverId)}/channels/categories/${enc(categoryId)}`, { name: name.trim() });
  },
  deleteCategory: async (serverId: string, categoryId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/channels/categories/${enc(categoryId)}`);
  },
  reorderChannelLayout: async (serverId: string, layout: ChannelLayout): Promise<void> => {
    await api.put(`${s(serverId)}/channels/layout`, layout);
  },

  getMembers: async (serverId: string): Promise<ServerMember[]> => (await api.get(`${s(serverId)}/members`)).data,
  getMemberDirectoryPage: async (
    serverId: string,
    options: { limit?: number; cursor?: string | null } = {},
  ): Promise<MemberDirectoryPage> =>
    (
      await api.get(`${s(serverId)}/members/directory`, {
        params: query({ limit: options.limit ?? MEMBER_DIRECTORY_PAGE_SIZE, cursor: options.cursor }),
      })
    ).data,
  getChannelReadStates: async (serverId: string): Promise<ChannelReadState[]> =>
    (await api.get(`${s(serverId)}/read-states`)).data,
  getRoles: async (serverId: string): Promise<Role[]> => (await api.get(`${s(serverId)}/roles`)).data,
  getCommands: async (serverId: string): Promise<BotCommand[]> => (await api.get(`${s(serverId)}/commands`)).data,

  getEmojis: async (serverId: string): Promise<CustomEmoji[]> => (await api.get(`${s(serverId)}/emojis`)).data,
  createEmojiUploadSession: async (serverId: string, upload: UploadRequest): Promise<UploadSession> =>
    (await api.post(`${s(serverId)}/emojis/upload-session`, upload)).data,
  createEmoji: async (serverId: string, emoji: { name: string; objectKey: string; isAnimated: boolean }) => {
    await api.post(`${s(serverId)}/emojis`, emoji);
  },
  updateEmoji: async (serverId: string, emojiId: string, name: string) => {
    await api.patch(`${s(serverId)}/emojis/${enc(emojiId)}`, { name });
  },
  deleteEmoji: async (serverId: string, emojiId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/emojis/${enc(emojiId)}`);
  },

  createRole: async (serverId: string): Promise<Role> => (await api.post(`${s(serverId)}/roles`, {})).data,
  updateRole: async (serverId: string, roleId: string, role: RoleUpdate): Promise<Role> =>
    (await api.patch(`${s(serverId)}/roles/${enc(roleId)}`, role)).data,
  deleteRole: async (serverId: string, roleId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/roles/${enc(roleId)}`);
  },
  reorderRoles: async (serverId: string, roleIds: string[]): Promise<void> => {
    await api.put(`${s(serverId)}/roles/order`, { roleIds });
  },
  updateMemberRoles: async (serverId: string, userId: string, roleIds: string[]): Promise<void> => {
    await api.put(`${s(serverId)}/members/${enc(userId)}/roles`, { roleIds });
  },
  updateMemberMute: async (serverId: string, userId: string, isMuted: boolean): Promise<void> => {
    await api.put(`${s(serverId)}/members/${enc(userId)}/mute`, { isMuted });
  },
  applyMemberTimeout: async (
    serverId: string,
    userId: string,
    timeout: { durationMinutes: number | null; untilUtc: string | null; reason?: string | null },
  ): Promise<void> => {
    await api.put(`${s(serverId)}/members/${enc(userId)}/timeout`, {
      durationMinutes: timeout.durationMinutes,
      untilUtc: timeout.untilUtc,
      reason: trimmedOrNull(timeout.reason),
    });
  },
  clearMemberTimeout: async (serverId: string, userId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/members/${enc(userId)}/timeout`);
  },
  applyMemberBan: async (serverId: string, userId: string, reason?: string | null): Promise<void> => {
    await api.put(`${s(serverId)}/members/${enc(userId)}/ban`, { reason: trimmedOrNull(reason), isActive: true });
  },
  clearMemberBan: async (serverId: string, userId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/members/${enc(userId)}/ban`);
  },
  moveMemberVoiceChannel: async (serverId: string, userId: string, channelId: string): Promise<void> => {
    await api.put(`${s(serverId)}/members/${enc(userId)}/voice-channel`, { channelId });
  },
  kickMember: async (serverId: string, userId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/members/${enc(userId)}`);
  },
  getBans: async (serverId: string): Promise<Ban[]> => (await api.get(`${s(serverId)}/bans`)).data,
  getModerationLogs: async (serverId: string): Promise<ModerationLogEntry[]> =>
    (await api.get(`${s(serverId)}/moderation/logs`)).data,

  getChannelPermissions: async (serverId: string, channelId: string): Promise<PermissionOverride[]> =>
    (await api.get(`${s(serverId)}/channels/${enc(channelId)}/permissions`)).data,
  replaceChannelPermissions: async (serverId: string, channelId: string, overrides: PermissionOverride[]) => {
    await api.put(`${s(serverId)}/channels/${enc(channelId)}/permissions`, {
      overrides: overrides.map(overrideForWrite),
    });
  },
  getCategoryPermissions: async (serverId: string, categoryId: string): Promise<PermissionOverride[]> =>
    (await api.get(`${s(serverId)}/categories/${enc(categoryId)}/permissions`)).data,
  replaceCategoryPermissions: async (serverId: string, categoryId: string, overrides: PermissionOverride[]) => {
    await api.put(`${s(serverId)}/categories/${enc(categoryId)}/permissions`, {
      overrides: overrides.map(overrideForWrite),
    });
  },
  updateOwnMentionPreference: async (
    serverId: string,
    mentionsEnabled: boolean,
  ): Promise<{ userId: string; mentionsEnabled: boolean }> =>
    (await api.put(`${s(serverId)}/membership/mentions`, { mentionsEnabled })).data,
  getVoiceState: async (serverId: string): Promise<ChannelVoiceState[]> =>
    (await api.get(`${s(serverId)}/voice-state`)).data,

  createInvite: async (serverId: string, isUnlimited: boolean): Promise<ServerInvite> =>
    (
      await api.post(`${s(serverId)}/invites`, {
        expiresInHours: isUnlimited ? null : DEFAULT_INVITE_HOURS,
        isUnlimited,
      })
    ).data,
  getInvites: async (serverId: string): Promise<ServerInvite[]> => (await api.get(`${s(serverId)}/invites`)).data,
  deleteInvite: async (serverId: string, inviteId: string): Promise<void> => {
    await api.delete(`${s(serverId)}/invites/${enc(inviteId)}`);
  },
  sendDirectInvite: async (
    serverId: string,
    targetUserId: string,
  ): Promise<{ invite: ServerInvite; conversationId: string }> =>
    (await api.post(`${s(serverId)}/invites/direct-messages`, { targetUserId })).data,
};
