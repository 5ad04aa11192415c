// The session's stores and routes behind the notification centre.
import { conversationApi, notificationApi } from '../../../account/api';
import { navigation } from '../../navigation/appNavigation';
import { useWorkspaceStore } from '../../../foundation/app/workspaceStore';
import { useConversationStore } from '../../conversations/conversationStore';
import { useChannelMessageStore } from '../../messages/channelMessageStore';
import { useServerStore } from '../../servers/serverStore';
import { useNotificationStore } from '../notificationStore';
import type { CenterDeps } from './centerActions';

export const centerDeps: CenterDeps = {
  notifications: useNotificationStore,
  workspace: useWorkspaceStore,
  servers: useServerStore,
  conversations: useConversationStore,
  channelMessages: useChannelMessageStore,
  markAsRead: notificationApi.markAsRead,
  markAllAsRead: notificationApi.markAllAsRead,
  getConversation: conversationApi.getConversation,
  openServer: (serverId) => navigation.openServer(serverId),
  selectChannel: (channel) => navigation.selectChannel(channel),
};
