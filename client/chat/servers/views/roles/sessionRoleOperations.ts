// The session's role operations, wired to the real service and server store.
import { loadServerSnapshot, serverApi } from '../../../../account/api';
import { useServerStore } from '../../serverStore';
import { createRoleOperations } from './roleOperations';

export const roleOperations = createRoleOperations({
  servers: useServerStore,
  api: serverApi,
  reloadStructure: loadServerSnapshot,
});
