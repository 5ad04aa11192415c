// Builds server, channel, role and member records for tests.
import type { BotCommand, Channel, ChannelCategory, Role, Server, ServerMember } from '../servers/serverRecords';

export function role(id: string, position: number, overrides: Partial<Role> = {}): Role {
  return {
    id,
    name: id,
    colorHex: '',
    permissions: [],
    position,
    displaySeparately: false,
    mentionable: true,
    isSystemDefault: false,
    ...overrides,
  };
}

export function member(userId: string, overrides: Partial<ServerMember> = {}): ServerMember {
  return {
    userId,
    username: userId,
    displayName: userId,
    nickname: null,
    avatarUrl: null,
    status: 'online',
    roleIds: [],
    isMuted: false,
    isTextMuted: false,
    timedOutUntil: null,
    mentionsEnabled: true,
    joinedAt: '2026-01-01T00:00:00.000Z',
    isBot: false,
    ...overrides,
  };
}

export function server(id: string, overrides: Partial<Server> = {}): Server {
  return {
    id,
    name: id,
    ownerId: 'owner',
    memberCount: 1,
    createdAt: '2026-01-01T00:00:00.000Z',
    currentUserPermissions: [],
    ...overrides,
  };
}

export function channel(id: string, overrides: Partial<Channel> = {}): Channel {
  return { id, serverId: 's1', name: id, type: 'text', categoryId: null, position: 0, ...overrides };
}

export function category(id: string, position: number): ChannelCategory {
  return { id, serverId: 's1', name: id, position };
}

export function command(id: string, name: string, overrides: Partial<BotCommand> = {}): BotCommand {
  return { id, name, description: '', botDisplayName: `bot-${id}`, botAvatarUrl: null, options: [], ...overrides };
}
