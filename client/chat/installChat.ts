// Plugs the messaging and community stores into the rest of the client: the server snapshot load
// fills them, hub events change them, the workspace start-up selects through them, and sign-out
// empties them. Runs once, after the real-time hub is installed (it replaces the hub's plain
// server selection with the full one).
import { loadServerSnapshot, registerSnapshotTargets } from '../account/api';
import { registerLogoutReset, useAuthStore } from '../account/session';
import { registerHubTargets } from '../realtime';
import { joinInvite } from './invites/inviteJoin';
import { navigation } from './navigation/appNavigation';
import { registerWorkspaceHooks } from '../account/workspace/workspaceStartup';
import { useWorkspaceStore } from '../foundation/app/workspaceStore';
import { channelMessagesTarget, conversationsTarget, readStateTarget } from './chatHubTargets';
import { registerInviteJoiner } from './invites/inviteJoiner';
import { useConversationStore } from './conversations/conversationStore';
import { installFriends } from './friends/installFriends';
import { useChannelMessageStore } from './messages/channelMessageStore';
import { installOutbox } from './outbox/installOutbox';
import { readStateTabs } from './messages/readStateSharing';
import { useReadStateStore } from './messages/readStateStore';
import { chatSnapshotTargets } from './servers/serverStructure';
import { serversHubTarget } from './servers/serversHubTarget';
import { useServerStore } from './servers/serverStore';

export function installChat(): void {
  registerSnapshotTargets(chatSnapshotTargets(useServerStore, useReadStateStore));
  registerHubTargets({
    servers: serversHubTarget({ servers: useServerStore, loadServerSnapshot }),
    messages: channelMessagesTarget(),
    readState: readStateTarget(),
    conversations: conversationsTarget(),
  });
  registerWorkspaceHooks({
    storeServers: (servers) => useServerStore.getState().setServers(servers),
    selectServer: (server) => navigation.showServer(server.id),
    selectChannel: (channel) => navigation.selectChannel(channel),
  });
  // Invite cards in messages join through the same flow as invite links.
  registerInviteJoiner(joinInvite);
  installFriends();
  installOutbox();
  readStateTabs.follow(useAuthStore.getState().user?.id ?? null);
  useAuthStore.subscribe((state) => readStateTabs.follow(state.user?.id ?? null));
  registerLogoutReset('channelMessages', () => useChannelMessageStore.getState().reset());
  registerLogoutReset('conversations', () => useConversationStore.getState().reset());
  registerLogoutReset('readState', () => useReadStateStore.getState().reset());
  registerLogoutReset('servers', () => useServerStore.getState().reset());
  registerLogoutReset('workspace', () => useWorkspaceStore.getState().reset());
}
