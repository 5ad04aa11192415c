// Every permission the service knows, in the order the role editor lists them, and the grouping
// the override editor shows them in.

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

export type PermissionGroup = 'server' | 'invites' | 'moderation' | 'reactions' | 'channel';

export const OVERRIDE_EDITOR_GROUPS: ReadonlyArray<{ group: PermissionGroup; permissions: readonly PermissionName[] }> = [
  {
    group: 'server',
    permissions: [
      'Administrator',
      'ManageServerSettings',
      'CreateChannels',
      'EditChannels',
      'DeleteChannels',
      'ManageChannelOrder',
      'ManageRoles',
    ],
  },
  { group: 'invites', permissions: ['CreateInvites', 'ManageInvites'] },
  {
    group: 'moderation',
    permissions: ['KickMembers', 'MuteMembers', 'BanMembers', 'TimeoutMembers', 'ManageMessages', 'MoveMembers'],
  },
  { group: 'reactions', permissions: ['AddReactions', 'ManageReactions', 'ManageCustomEmoji', 'UseExternalEmoji'] },
  { group: 'channel', permissions: ['ViewChannel', 'SendMessages', 'ReadMessageHistory', 'Connect', 'Speak', 'Stream'] },
];

/** Dictionary key stem of a permission: "serverPermissions." + name with a lower-case first letter. */
export function permissionKeyStem(permission: PermissionName): string {
  return `serverPermissions.${permission.charAt(0).toLowerCase()}${permission.slice(1)}`;
}
