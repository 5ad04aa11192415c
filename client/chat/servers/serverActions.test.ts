import { describe, expect, it } from 'vitest';
import { server } from '../testing/communityFactory';
import { deletionConfirmed, firstSettingsTab, panelMenu, treeItemMenu, visibleSettingsTabs } from './serverActions';

const as = (granted: string[], userId = 'me') => ({
  server: server('s1', { name: 'Deep Circuit', currentUserPermissions: granted }),
  currentUserId: userId,
});

describe('server actions', () => {
  it.each<[string, ReturnType<typeof as>, string[], string]>([
    [
      'the owner sees every tab',
      as([], 'owner'),
      ['general', 'permissions', 'roles', 'emojis', 'logs', 'bans', 'invites'],
      'general',
    ],
    ['a moderator sees logs and bans', as(['KickMembers']), ['logs', 'bans'], 'logs'],
    ['an inviter sees invites', as(['CreateInvites']), ['invites'], 'invites'],
    ['a channel editor sees permissions', as(['EditChannels']), ['permissions'], 'permissions'],
    ['nobody special sees nothing and lands on general', as([]), [], 'general'],
  ])('%s', (_name, context, tabs, first) => {
    expect(visibleSettingsTabs(context)).toEqual(tabs);
    expect(firstSettingsTab(context)).toBe(first);
  });

  it('offers deletion to the owner and leaving to everyone else', () => {
    expect(panelMenu(as([], 'owner'))).toMatchObject({ removal: 'delete', serverSettings: true, createChannel: true });
    expect(panelMenu(as(['ManageInvites']))).toMatchObject({
      removal: 'leave',
      serverSettings: true,
      createInvite: false,
    });
  });

  it('shows a category menu to creators, with editing disabled', () => {
    expect(treeItemMenu(as(['CreateChannels']), 'category')).toEqual({
      offered: true,
      createChannel: true,
      editEnabled: false,
      delete: false,
    });
    expect(treeItemMenu(as(['CreateChannels']), 'channel').offered).toBe(false);
  });

  it.each([
    ['Deep Circuit', true],
    ['  Deep Circuit ', true],
    ['deep circuit', false],
    ['Deep', false],
    ['', false],
  ])('deleting after typing %j: %s', (typed, expected) => {
    expect(deletionConfirmed(typed, 'Deep Circuit')).toBe(expected);
  });
});
