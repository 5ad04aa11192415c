// The session's member operations and moderation lists, wired to the real service and stores.
import { loadServerSnapshot, serverApi, userApi } from '../../account/api';
import { useServerStore } from '../servers/serverStore';
import { createMemberOperations } from './memberOperations';
import { createNoteOperations } from './memberNotes';
import { createModerationStore } from './moderationStore';

export const memberOperations = createMemberOperations({
  servers: useServerStore,
  api: serverApi,
  reloadStructure: loadServerSnapshot,
});

export const useModerationStore = createModerationStore(serverApi);

export const noteOperations = createNoteOperations(userApi);
