// Which server actions, menu items and settings tabs the user is offered. Each rule is the
// server-wide permission check; the service decides again when the action runs.
import { hasServerPermission } from './permissions';
import type { PermissionName } from './permissionNames';
import type { Server } from './serverRecords';

export type SettingsTab = 'general' | 'permissions' | 'roles' | 'emojis' | 'logs' | 'bans' | 'invites';

const MODERATION_VIEWERS: readonly PermissionName[] = [
  'ManageRoles',
  'KickMembers',
  'MuteMembers',
  'BanMembers',
  'TimeoutMembers',
];

const TAB_RULES: ReadonlyArray<[SettingsTab, readonly PermissionName[]]> = [
  ['general', ['ManageServerSettings']],
  // The tab edits channel rules and picks roles, so either permission opens it.
  ['permissions', ['EditChannels', 'ManageRoles']],
  ['roles', ['ManageRoles']],
  ['emojis', ['ManageCustomEmoji']],
  ['logs', MODERATION_VIEWERS],
  ['bans', MODERATION_VIEWERS],
  ['invites', ['CreateInvites', 'ManageInvites']],
];

/** Tabs the first shown one is chosen from, in this order. */
const FIRST_TAB_ORDER: readonly SettingsTab[] = ['general', 'permissions', 'roles', 'emojis', 'logs', 'invites'];

export interface ServerActionContext {
  server: Server | null | undefined;
  currentUserId: string | null;
}

function holdsAny(context: ServerActionContext, permissions: readonly PermissionName[]): boolean {
  return permissions.some((permission) => hasServerPermission(context.server, context.currentUserId, permission));
}

export function isServerOwner(context: ServerActionContext): boolean {
  return Boolean(context.server) && context.currentUserId !== null && context.server?.ownerId === context.currentUserId;
}

export function visibleSettingsTabs(context: ServerActionContext): SettingsTab[] {
  return TAB_RULES.filter(([, permissions]) => holdsAny(context, permissions)).map(([tab]) => tab);
}

export function firstSettingsTab(context: ServerActionContext): SettingsTab {
  const visible = new Set(visibleSettingsTabs(context));
  return FIRST_TAB_ORDER.find((tab) => visible.has(tab)) ?? 'general';
}

export interface PanelMenu {
  serverSettings: boolean;
  createInvite: boolean;
  createChannel: boolean;
  createCategory: boolean;
  /** The owner deletes the server; everybody else leaves it. */
  removal: 'delete' | 'leave';
}

export function panelMenu(context: ServerActionContext): PanelMenu {
  const mayCreate = holdsAny(context, ['CreateChannels']);
  return {
    serverSettings:
      isServerOwner(context) || holdsAny(context, ['ManageServerSettings', 'ManageRoles', 'ManageInvites']),
    createInvite: holdsAny(context, ['CreateInvites']),
    createChannel: mayCreate,
    createCategory: mayCreate,
    removal: isServerOwner(context) ? 'delete' : 'leave',
  };
}

/** The rail's context menu offers settings to owners and to those who manage settings or roles. */
export function railOffersSettings(context: ServerActionContext): boolean {
  return isServerOwner(context) || holdsAny(context, ['ManageServerSettings', 'ManageRoles']);
}

export interface TreeItemMenu {
  offered: boolean;
  createChannel: boolean;
  /** Settings and Permissions are listed but disabled without EditChannels. */
  editEnabled: boolean;
  delete: boolean;
}

export function treeItemMenu(context: ServerActionContext, kind: 'category' | 'channel'): TreeItemMenu {
  const create = holdsAny(context, ['CreateChannels']);
  const edit = holdsAny(context, ['EditChannels']);
  const remove = holdsAny(context, ['DeleteChannels']);
  return {
    offered: kind === 'category' ? create || edit || remove : edit || remove,
    createChannel: kind === 'category' && create,
    editEnabled: edit,
    delete: remove,
  };
}

/** Deleting a server stays disabled until its name is typed exactly. */
export function deletionConfirmed(typed: string, serverName: string): boolean {
  return typed.trim() !== '' && typed.trim() === serverName.trim();
}

/** A text channel shows as unread while it has unread messages and is not the one selected. */
export function showsUnread(count: number | undefined, channelId: string, activeChannelId: string | null): boolean {
  return (count ?? 0) > 0 && channelId !== activeChannelId;
}
