// Permission names in the order of the permission editor.
export const PERMISSION_NAMES = [
  'Administrator',
  'ManageServerSettings',
  'CreateInvites',
  'ManageInvites',
  'CreateChannels',
  'EditChannels',
  'DeleteChannels',
  'ManageChannelOrder',
  'ManageRoles',
  'KickMembers',
  'MuteMembers',
  'MoveMembers',
  'ManageMessages',
  'AddReactions',
  'ManageReactions',
  'ManageCustomEmoji',
  'UseExternalEmoji',
  'BanMembers',
  'TimeoutMembers',
  'ViewChannel',
  'SendMessages',
  'ReadMessageHistory',
  'Connect',
  'Speak',
  'Stream',
] as const;

export type PermissionName = (typeof PERMISSION_NAMES)[number];

export function permissionLabelKey(name: PermissionName): string {
  return `serverPermissions.${name.charAt(0).toLowerCase()}${name.slice(1)}.label`;
}

export function permissionDescriptionKey(name: PermissionName): string {
  return `serverPermissions.${name.charAt(0).toLowerCase()}${name.slice(1)}.description`;
}

/** The owner and administrators hold every permission; others what their list names. */
export function holdsPermission(
  permission: PermissionName,
  granted: readonly string[] | null | undefined,
  isOwner: boolean,
): boolean {
  if (isOwner) return true;
  const list = granted ?? [];
  return list.includes('Administrator') || list.includes(permission);
}
