// The community records the server store holds, as the account layer reads them from the service.
import type { Channel } from '../../account/records';

export type {
  BotCommand,
  Channel,
  ChannelCategory,
  ChannelType,
  MemberDirectoryPage,
  PermissionOverride,
  PresenceStatus,
  Role,
  Server,
  ServerMember,
} from '../../account/records';
export { memberDisplayName as memberLabel } from '../../account/records';

/** Some channel answers also list what the user may do server-wide within the channel. */
export type ChannelWithPermissions = Channel & { currentUserPermissions?: string[] };
