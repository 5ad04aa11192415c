// Which tabs the server settings dialog shows, which one opens first, and each tab's heading.
import { firstSettingsTab, visibleSettingsTabs, type ServerActionContext, type SettingsTab } from '../../serverActions';

export interface SettingsTabs {
  tabs: SettingsTab[];
  initial: SettingsTab;
}

/**
 * The permitted tabs in their fixed order. A requested tab opens when it is shown; otherwise the
 * first-tab rule picks. With nothing permitted the dialog still shows General (the service
 * refuses any change then).
 */
export function settingsTabs(context: ServerActionContext, requested?: SettingsTab): SettingsTabs {
  const visible = visibleSettingsTabs(context);
  const tabs: SettingsTab[] = visible.length > 0 ? visible : ['general'];
  const first = firstSettingsTab(context);
  const initial = requested && tabs.includes(requested) ? requested : tabs.includes(first) ? first : tabs[0];
  return { tabs, initial };
}

export const TAB_LABEL_KEYS: Readonly<Record<SettingsTab, string>> = {
  general: 'serverSettings.nav.general',
  permissions: 'serverSettings.nav.permissions',
  roles: 'serverSettings.nav.roles',
  emojis: 'serverSettings.nav.emojis',
  logs: 'serverSettings.nav.moderation',
  bans: 'serverSettings.nav.bans',
  invites: 'serverSettings.nav.invites',
};

export interface TabHeading {
  kicker: string;
  title: string;
  body: string;
}

const HEADING_PREFIX: Readonly<Record<Exclude<SettingsTab, 'general'>, string>> = {
  permissions: 'permissions',
  roles: 'roles',
  emojis: 'emojis',
  logs: 'moderation',
  bans: 'bans',
  invites: 'invites',
};

export function tabHeadingKeys(tab: SettingsTab): TabHeading {
  if (tab === 'general') {
    return {
      kicker: 'serverSettings.general.headerKicker',
      title: 'serverSettings.general.title',
      body: 'serverSettings.general.body',
    };
  }
  const prefix = `serverSettings.header.${HEADING_PREFIX[tab]}`;
  return { kicker: `${prefix}Kicker`, title: `${prefix}Title`, body: `${prefix}Body` };
}
