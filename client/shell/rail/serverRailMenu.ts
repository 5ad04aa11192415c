// What the rail's context menu of a server offers: settings to those who may change the server,
// then deletion for the owner or leaving for everybody else.
import { isServerOwner, railOffersSettings, type ServerActionContext } from '../../chat/servers/serverActions';

export type RailMenuEntry = 'settings' | 'delete' | 'leave';

export function railMenuEntries(context: ServerActionContext): RailMenuEntry[] {
  const entries: RailMenuEntry[] = railOffersSettings(context) ? ['settings'] : [];
  entries.push(isServerOwner(context) ? 'delete' : 'leave');
  return entries;
}
