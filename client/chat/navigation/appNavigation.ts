// The session's one navigation object, built on the session's stores and hub.
import { loadServerSnapshot } from '../../account/api';
import { useReadStateStore } from '../messages/readStateStore';
import { useServerStore } from '../servers/serverStore';
import { joinServer } from '../../realtime';
import { createNavigation } from './workspaceNavigation';
import { useWorkspaceStore } from '../../foundation/app/workspaceStore';

export const navigation = createNavigation({
  workspace: useWorkspaceStore,
  servers: useServerStore,
  readState: useReadStateStore,
  loadServerSnapshot,
  joinServerGroup: (serverId) => void joinServer(serverId),
});
