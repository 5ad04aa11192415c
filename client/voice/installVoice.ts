// Plugs voice into the rest of the client without loading the session: selecting a voice channel
// joins it, sign-out leaves first, hub events reach the session, the workspace start-up resumes an
// interrupted session, and the push-to-talk shortcut lives while the user is signed in. The session module itself arrives with the first join.
import { registerVoiceLeave } from '../account/session';
import { useServerStore } from '../chat/servers/serverStore';
import { registerHubTargets } from '../realtime';
import { registerSignedInEffect } from '../shell/root/rootHooks';
import { navigation } from '../shell/workspace/appNavigation';
import { registerWorkspaceHooks } from '../shell/workspace/workspaceStartup';
import { useWorkspaceStore } from '../shell/workspace/workspaceStore';
import { ringConversationCall } from './callRing';
import { startPushToTalkService } from './pushToTalk/pushToTalk';
import { readVoiceResumeRecord } from './session/resumeRecord';
import { resumeVoiceSession } from './session/resumeVoice';
import {
  joinConversationVoice,
  joinVoiceChannel,
  leaveActiveVoiceSession,
  refreshConversationVoiceParticipants,
  syncServerVoiceMuteState,
} from './voiceActions';
import { useVoiceStore } from './voiceStore';

/** Shows the conversation in the friends workspace and joins its call. */
function openConversationCall(conversationId: string): void {
  useVoiceStore.getState().setActiveScreenShare(null);
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  workspace.setSelectedConversationId(conversationId);
  void joinConversationVoice(conversationId);
}

export function installVoice(): void {
  registerVoiceLeave(leaveActiveVoiceSession);
  // The push-to-talk shortcut is registered for as long as the user is signed in.
  registerSignedInEffect('push-to-talk', startPushToTalkService);
  navigation.register({
    joinVoiceChannel: (channelId) => void joinVoiceChannel(channelId),
    closeWatchedScreenShare: () => useVoiceStore.getState().setActiveScreenShare(null),
  });
  registerHubTargets({
    voiceSession: {
      leaveVoice: leaveActiveVoiceSession,
      joinVoiceChannel,
      applyServerMute: (serverId, isMuted) => void syncServerVoiceMuteState(serverId, isMuted),
      refreshConversationParticipants: refreshConversationVoiceParticipants,
      answerConversationCall: openConversationCall,
      ringConversationCall: (conversationId, message, actions) => ringConversationCall(conversationId, message, actions),
    },
  });
  registerWorkspaceHooks({
    resumeVoice: (loaded) =>
      resumeVoiceSession(readVoiceResumeRecord(), loaded, {
        openServer: (serverId) => navigation.openServer(serverId),
        voiceChannelIds: (serverId) =>
          (useServerStore.getState().channels[serverId] ?? [])
            .filter((channel) => channel.type === 'voice')
            .map((channel) => channel.id),
        selectVoiceChannel: (channelId) => {
          useVoiceStore.getState().setActiveScreenShare(null);
          navigation.selectChannel({ id: channelId, type: 'voice' });
        },
        openConversationCall,
      }),
  });
}
