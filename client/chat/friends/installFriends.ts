// Plugs the friends store into the rest of the client: the start-up overview and conversation
// list, hub events, navigation to direct conversations, and sign-out.
import { registerLogoutReset } from '../../account/session';
import { sortConversations } from '../../account/records';
import { registerHubTargets } from '../../realtime';
import { navigation } from '../navigation/appNavigation';
import { registerWorkspaceHooks } from '../../account/workspace/workspaceStartup';
import { useConversationStore } from '../conversations/conversationStore';
import { openDirectConversation } from './friendsOperations';
import { useFriendsStore } from './friendsStore';

export function installFriends(): void {
  registerHubTargets({
    friends: {
      updateFriendStatus: (userId, status) => useFriendsStore.getState().updateFriendStatus(userId, status),
      updateUserProfile: (userId, patch) => useFriendsStore.getState().updateUserProfile(userId, patch),
      removeFriend: (userId) => useFriendsStore.getState().removeFriend(userId),
      applyOverview: (overview) => useFriendsStore.getState().applyOverview(overview),
    },
  });
  registerWorkspaceHooks({
    storeFriendsOverview: (overview) => useFriendsStore.getState().applyOverview(overview),
    storeConversations: (conversations) => useConversationStore.getState().setConversationSummaries(conversations),
  });
  navigation.register({
    mostRecentConversationId: () =>
      sortConversations(Object.values(useConversationStore.getState().summaries))[0]?.id ?? null,
    openDirectMessage: (userId) => {
      const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === userId);
      if (friend) openDirectConversation(friend);
    },
  });
  registerLogoutReset('friends', () => useFriendsStore.getState().reset());
}
