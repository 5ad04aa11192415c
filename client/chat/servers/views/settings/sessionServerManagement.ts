// The session's server management, wired to the real service, stores, hub and navigation.
import { loadServerSnapshot, serverApi, uploadFile } from '../../../../account/api';
import { leaveActiveVoice } from '../../../../account/session/sessionHooks';
import { leaveServer } from '../../../../realtime';
import { navigation } from '../../../navigation/appNavigation';
import { useWorkspaceStore } from '../../../../foundation/app/workspaceStore';
import { useVoiceStore } from '../../../../voice/voiceStore';
import { useServerStore } from '../../serverStore';
import { createServerManagement } from './serverManagement';

export const serverManagement = createServerManagement({
  servers: useServerStore,
  api: serverApi,
  reloadStructure: loadServerSnapshot,
  uploadFile: (file, flow) => uploadFile(file, flow),
  leaveVoiceIn: async (channelIds) => {
    const voice = useVoiceStore.getState();
    if (voice.activeScope === 'channel' && voice.activeChannelId !== null && channelIds.has(voice.activeChannelId)) {
      await leaveActiveVoice();
    }
  },
  leaveServerGroup: (serverId) => void leaveServer(serverId).catch(() => undefined),
  isServerWorkspace: () => useWorkspaceStore.getState().activeWorkspace === 'server',
  openServer: (serverId) => navigation.openServer(serverId),
  openHome: () => navigation.openHome(),
});
