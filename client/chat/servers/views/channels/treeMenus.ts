// What the panel's menus offer, by the user's permissions: the header menu, the context menu of a
// category or channel row, and the one on empty space between rows.
import { panelMenu, treeItemMenu, type ServerActionContext } from '../../serverActions';

export type PanelAction =
  | 'serverSettings'
  | 'createInvite'
  | 'createChannel'
  | 'createCategory'
  | 'deleteServer'
  | 'leaveServer'
  | 'settings'
  | 'permissions'
  | 'delete';

export interface PanelMenuEntry {
  action: PanelAction;
  labelKey: string;
  disabled?: boolean;
  danger?: boolean;
}

export function headerMenuEntries(context: ServerActionContext): PanelMenuEntry[] {
  const menu = panelMenu(context);
  const entries: PanelMenuEntry[] = [];
  if (menu.serverSettings) entries.push({ action: 'serverSettings', labelKey: 'channelSidebar.serverMenu.settings' });
  if (menu.createInvite) entries.push({ action: 'createInvite', labelKey: 'channelSidebar.serverMenu.invite' });
  if (menu.createChannel)
    entries.push({ action: 'createChannel', labelKey: 'channelSidebar.serverMenu.createChannel' });
  if (menu.createCategory)
    entries.push({ action: 'createCategory', labelKey: 'channelSidebar.serverMenu.createCategory' });
  entries.push(
    menu.removal === 'delete'
      ? { action: 'deleteServer', labelKey: 'channelSidebar.serverMenu.deleteServer', danger: true }
      : { action: 'leaveServer', labelKey: 'channelSidebar.serverMenu.leaveServer', danger: true },
  );
  return entries;
}

/** The context menu of a row; empty when the row offers nothing to this user. */
export function rowMenuEntries(context: ServerActionContext, kind: 'category' | 'channel'): PanelMenuEntry[] {
  const menu = treeItemMenu(context, kind);
  if (!menu.offered) return [];
  const entries: PanelMenuEntry[] = [];
  if (menu.createChannel)
    entries.push({ action: 'createChannel', labelKey: 'channelSidebar.serverMenu.createChannel' });
  entries.push(
    { action: 'settings', labelKey: 'common.settings', disabled: !menu.editEnabled },
    { action: 'permissions', labelKey: 'common.permissions', disabled: !menu.editEnabled },
  );
  if (menu.delete) entries.push({ action: 'delete', labelKey: 'common.delete', danger: true });
  return entries;
}

/** Empty space or a gap between rows: create a channel right there. */
export function gapMenuEntries(context: ServerActionContext): PanelMenuEntry[] {
  return panelMenu(context).createChannel
    ? [{ action: 'createChannel', labelKey: 'channelSidebar.serverMenu.createChannel' }]
    : [];
}
