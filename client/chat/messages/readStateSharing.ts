// The session's read-state sharing between tabs, applying what other tabs read to this tab's
// read-state store.
import { createReadStateTabs } from './readStateTabs';
import { useReadStateStore } from './readStateStore';

export const readStateTabs = createReadStateTabs((snapshot) => useReadStateStore.getState().applySnapshot(snapshot));
