// What the client offers the user in a server. The service checks every action again; these
// checks only decide which buttons, menus and tabs are shown.
import type { PermissionName } from './permissionNames';
import type { ChannelWithPermissions, Server } from './serverRecords';

const ADMINISTRATOR: PermissionName = 'Administrator';

function isOwner(server: Server, currentUserId: string | null): boolean {
  return currentUserId !== null && server.ownerId === currentUserId;
}

/** Server-wide: the owner and administrators may do everything; others what their list names. */
export function hasServerPermission(
  server: Server | null | undefined,
  currentUserId: string | null,
  permission: PermissionName,
): boolean {
  if (!server) return false;
  if (isOwner(server, currentUserId)) return true;
  const granted = server.currentUserPermissions ?? [];
  return granted.includes(ADMINISTRATOR) || granted.includes(permission);
}

/** Within one channel, by the channel's effective permissions. */
export function hasChannelPermission(
  server: Server | null | undefined,
  channel: ChannelWithPermissions | null | undefined,
  currentUserId: string | null,
  permission: PermissionName,
): boolean {
  if (!server || !channel) return false;
  if (isOwner(server, currentUserId)) return true;
  const effective = channel.effectivePermissions ?? [];
  return effective.includes(ADMINISTRATOR) || effective.includes(permission);
}

export interface MessageWindowPermissions {
  mayAddReactions: boolean;
  mayManageReactions: boolean;
  mayManageMessages: boolean;
}

/** What a channel's message window lets the user do with reactions and others' messages. */
export function messageWindowPermissions(
  server: Server | null | undefined,
  channel: ChannelWithPermissions | null | undefined,
  currentUserId: string | null,
): MessageWindowPermissions {
  const lists = [channel?.currentUserPermissions ?? [], server?.currentUserPermissions ?? []];
  return {
    mayAddReactions: hasChannelPermission(server, channel, currentUserId, 'AddReactions'),
    mayManageReactions: hasChannelPermission(server, channel, currentUserId, 'ManageReactions'),
    mayManageMessages: lists.some((list) => list.includes(ADMINISTRATOR) || list.includes('ManageMessages')),
  };
}
