// How the override editor groups the permissions (the role editor lists them in the order of
// PERMISSION_NAMES).
import type { PermissionName } from '../../account/records';

export {
  PERMISSION_NAMES,
  permissionDescriptionKey,
  permissionLabelKey,
  type PermissionName,
} from '../../account/records';

export type PermissionGroup = 'server' | 'invites' | 'moderation' | 'reactions' | 'channel';

export const OVERRIDE_EDITOR_GROUPS: ReadonlyArray<{ group: PermissionGroup; permissions: readonly PermissionName[] }> =
  [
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
    {
      group: 'channel',
      permissions: ['ViewChannel', 'SendMessages', 'ReadMessageHistory', 'Connect', 'Speak', 'Stream'],
    },
  ];
