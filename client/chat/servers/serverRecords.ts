// Community records as the service sends them (servers, categories, channels, roles, members,
// bot commands), kept to the fields the chat stores read; the account layer owns the full record
// set and these shapes stay assignable from it. Permission lists stay plain text: the service may
// know names this client does not.

export type PresenceStatus = 'online' | 'idle' | 'dnd' | 'offline';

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

export interface ChannelCategory {
  id: string;
  serverId: string;
  name: string;
  position: number;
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
  currentUserPermissions?: string[];
  effectivePermissions?: string[];
}

export interface Role {
  id: string;
  name: string;
  colorHex?: string | null;
  permissions: string[];
  position: number;
  displaySeparately: boolean;
  mentionable: boolean;
  isSystemDefault: boolean;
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

export interface BotCommandOption {
  name: string;
  required: boolean;
}

export interface BotCommand {
  id: string;
  name: string;
  description: string;
  botDisplayName: string;
  botAvatarUrl?: string | null;
  options: BotCommandOption[];
}

/** The name a member is shown by: the server nickname when set, else the display name. */
export function memberLabel(member: Pick<ServerMember, 'nickname' | 'displayName'>): string {
  return member.nickname || member.displayName;
}
