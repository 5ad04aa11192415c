// What each column of the workspace shows, by mode and by whether a server is open. The views
// only map these names to components, so the whole table reads (and is tested) in one place.
import type { WorkspaceMode } from '../../foundation/app/workspaceStore';

export type LeftColumn = 'conversationList' | 'memberPanel' | 'memberPlaceholder';
export type CentreColumn = 'conversationCentre' | 'serverCentre' | 'noWorkspace';
export type RightColumn = 'contactPanel' | 'channelPanel' | 'channelPlaceholder';

export interface WorkspaceColumns {
  left: LeftColumn;
  centre: CentreColumn;
  right: RightColumn;
}

export function workspaceColumns(mode: WorkspaceMode, activeServerId: string | null): WorkspaceColumns {
  if (mode === 'friends') return { left: 'conversationList', centre: 'conversationCentre', right: 'contactPanel' };
  if (activeServerId !== null) return { left: 'memberPanel', centre: 'serverCentre', right: 'channelPanel' };
  return { left: 'memberPlaceholder', centre: 'noWorkspace', right: 'channelPlaceholder' };
}
