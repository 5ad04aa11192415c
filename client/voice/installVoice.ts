// Plugs voice into the rest of the client without loading the session: selecting a voice channel
// joins it, sign-out leaves first, hub events reach the session and the rosters, the workspace
// start-up resumes an interrupted session, and the push-to-talk shortcut lives while the user is
// signed in. The session module itself arrives with the first join. The community voice reads and
// the navigation it moves through are handed in by the client root, since both belong to chat.
import { registerSnapshotTargets } from '../account/api';
import { registerLogoutReset, registerVoiceLeave } from '../account/session';
import { registerHubTargets } from '../realtime';
import { registerSignedInEffect } from '../foundation/app/rootHooks';
import { registerWorkspaceHooks } from '../account/workspace/workspaceStartup';
import { useWorkspaceStore } from '../foundation/app/workspaceStore';
import { connectVoiceCommunity, voiceCommunity, type VoiceCommunity } from './voiceCommunity';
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
import { applyChannelRosters, applyConversationRoster } from './voiceRosters';
import { voiceRosterTarget } from './voiceRosterTarget';
import { useVoiceStore } from './voiceStore';

/** Shows the conversation in the friends workspace and joins its call. */
function openConversationCall(conversationId: string): void {
  useVoiceStore.getState().setActiveScreenShare(null);
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  workspace.setSelectedConversationId(conversationId);
  void joinConversationVoice(conversationId);
}

/** The moves voice asks of the workspace's navigation, which the chat area owns. */
export interface VoiceNavigation {
  openServer(serverId: string): Promise<void>;
  selectChannel(channel: { id: string; type: 'voice' }): void;
  register(hooks: { joinVoiceChannel(channelId: string): void; closeWatchedScreenShare(): void }): void;
}

/** What the client root hands voice: the community it reads and the navigation it moves through. */
export interface VoiceInstallDeps {
  community: VoiceCommunity;
  navigation: VoiceNavigation;
}

export function installVoice({ community, navigation }: VoiceInstallDeps): void {
  connectVoiceCommunity(community);
  registerVoiceLeave(leaveActiveVoiceSession);
  // The push-to-talk shortcut is registered for as long as the user is signed in.
  registerSignedInEffect('push-to-talk', startPushToTalkService);
  navigation.register({
    joinVoiceChannel: (channelId) => void joinVoiceChannel(channelId),
    closeWatchedScreenShare: () => useVoiceStore.getState().setActiveScreenShare(null),
  });
  registerLogoutReset('voice', () => useVoiceStore.getState().resetAll());
  registerSnapshotTargets({ applyVoiceParticipants: (_serverId, lists) => applyChannelRosters(lists) });
  registerHubTargets({
    voice: voiceRosterTarget(),
    voiceSession: {
      leaveVoice: leaveActiveVoiceSession,
      joinVoiceChannel,
      applyServerMute: (serverId, isMuted) => void syncServerVoiceMuteState(serverId, isMuted),
      refreshConversationParticipants: refreshConversationVoiceParticipants,
      answerConversationCall: openConversationCall,
      ringConversationCall: (conversationId, message, actions) =>
        ringConversationCall(conversationId, message, actions),
    },
  });
  registerWorkspaceHooks({
    storeConversationVoiceParticipants: (conversationId, participants) =>
      applyConversationRoster(conversationId, participants),
    resumeVoice: (loaded) =>
      resumeVoiceSession(readVoiceResumeRecord(), loaded, {
        openServer: (serverId) => navigation.openServer(serverId),
        voiceChannelIds: (serverId) =>
          (voiceCommunity().channels[serverId] ?? [])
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
