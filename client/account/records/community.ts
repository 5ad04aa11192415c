// Servers, channels, categories, roles, permission overrides, members, read states, invites,
// bans and moderation log entries as the service sends them.
import type { PresenceStatus } from './presence';

export interface Server {
  id: string;
  name: string;
  ownerId: string;
  iconUrl?: string | null;
  backgroundUrl?: string | null;
  memberCount: number;
  createdAt: string;
  currentUserPermissions: string[];
}

export type ChannelType = 'text' | 'voice';

export interface Channel {
  id: string;
  serverId: string;
  name: string;
  type: ChannelType;
  topic?: string | null;
  categoryId?: string | null;
  position: number;
  effectivePermissions?: string[];
}

export interface ChannelCategory {
  id: string;
  serverId: string;
  name: string;
  position: number;
}

export interface Role {
  id: string;
  name: string;
  colorHex: string;
  permissions: string[];
  position: number;
  displaySeparately: boolean;
  mentionable: boolean;
  isSystemDefault: boolean;
}

export type OverrideTargetType = 'Everyone' | 'Role' | 'Member';

export interface PermissionOverride {
  id?: string;
  targetType: OverrideTargetType;
  targetRoleId: string | null;
  targetUserId: string | null;
  allowPermissions: string[];
  denyPermissions: string[];
}

export interface ServerMember {
  userId: string;
  username: string;
  displayName: string;
  nickname?: string | null;
  avatarUrl?: string | null;
  status: PresenceStatus;
  roleIds: string[];
  isMuted: boolean;
  isTextMuted: boolean;
  timedOutUntil?: string | null;
  mentionsEnabled: boolean;
  joinedAt: string;
  isBot: boolean;
}

export interface MemberDirectoryPage {
  members: ServerMember[];
  nextCursor?: string | null;
}

export interface ChannelReadState {
  channelId: string;
  unreadCount: number;
  firstUnreadAt?: string | null;
  firstUnreadMessageId?: string | null;
  lastReadAt?: string | null;
  lastReadMessageId?: string | null;
  /** The newest message of the channel when the count was taken. */
  latestMessageAt?: string | null;
}

export interface ServerInvite {
  id: string;
  code: string;
  creatorDisplayName: string;
  createdAt: string;
  expiresAt?: string | null;
  maxUses?: number | null;
  useCount: number;
}

export interface InvitePreview {
  serverId: string;
  serverName: string;
  serverIconUrl?: string | null;
  memberCount: number;
  expiresAt?: string | null;
  maxUses?: number | null;
  useCount: number;
}

export interface Ban {
  id: string;
  userId: string;
  username: string;
  displayName: string;
  reason?: string | null;
  actorDisplayName: string;
  createdAt: string;
  isActive: boolean;
  liftedAt?: string | null;
}

export type ModerationActionType = 'timeout' | 'timeout_cleared' | 'ban' | 'ban_lifted' | 'kick' | 'mute';

export interface ModerationLogEntry {
  id: string;
  actionType: ModerationActionType | string;
  actorDisplayName: string;
  targetDisplayName: string;
  reason?: string | null;
  createdAt: string;
}

export interface BotCommand {
  id: string;
  name: string;
  description: string;
  botDisplayName: string;
  botAvatarUrl?: string | null;
  options: { name: string; required: boolean }[];
}

export interface CustomEmoji {
  id: string;
  name: string;
  imageUrl: string;
  isAnimated: boolean;
  isExternal: boolean;
  sourceServerName?: string | null;
}

export interface VoiceParticipantRecord {
  userId: string;
  displayName: string;
  avatarUrl?: string | null;
}

export interface ChannelVoiceState {
  channelId: string;
  participants: VoiceParticipantRecord[];
}

export interface VoiceJoinGrant {
  token: string;
  url: string;
  participants?: VoiceParticipantRecord[] | null;
  canPublishMicrophone: boolean;
  canShareScreen: boolean;
}

/** The member's shown name: the server nickname when there is one. */
export function memberDisplayName(member: Pick<ServerMember, 'nickname' | 'displayName'>): string {
  const nickname = member.nickname?.trim();
  return nickname ? nickname : member.displayName;
}

/** Unread counts below zero read as zero. */
export function normalizeReadState(state: ChannelReadState): ChannelReadState {
  const count = typeof state.unreadCount === 'number' && Number.isFinite(state.unreadCount) ? state.unreadCount : 0;
  return { ...state, unreadCount: Math.max(0, count) };
}

/** Fills the join grant's defaults: channels may share the screen, conversations may not. */
export function normalizeVoiceJoinGrant(
  raw: Partial<VoiceJoinGrant>,
  scope: 'channel' | 'conversation',
): VoiceJoinGrant {
  return {
    token: typeof raw.token === 'string' ? raw.token : '',
    url: typeof raw.url === 'string' ? raw.url : '',
    participants: Array.isArray(raw.participants) ? raw.participants : [],
    canPublishMicrophone: raw.canPublishMicrophone !== false,
    canShareScreen: typeof raw.canShareScreen === 'boolean' ? raw.canShareScreen : scope === 'channel',
  };
}

/** Merges a directory page by `userId`: known members replaced in place, new ones appended. */
export function mergeMembersById(current: readonly ServerMember[], page: readonly ServerMember[]): ServerMember[] {
  const merged = [...current];
  const index = new Map(merged.map((member, position) => [member.userId, position]));
  for (const member of page) {
    const position = index.get(member.userId);
    if (position === undefined) {
      index.set(member.userId, merged.length);
      merged.push(member);
    } else {
      merged[position] = member;
    }
  }
  return merged;
}
