import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { conversationApi, friendsApi, serverApi } from '../../account/api';
import type { ConversationSummary, FriendsOverview } from '../../account/records';
import { setLocalePreference } from '../../foundation/i18n';
import { useToastStore } from '../../ui/toasts/toastStore';
import { useWorkspaceStore } from '../../foundation/app/workspaceStore';
import { useConversationStore } from '../conversations/conversationStore';
import { useFriendsStore } from '../friends/friendsStore';
import { useServerStore } from '../servers/serverStore';
import { member, server } from '../testing/communityFactory';
import { sendServerInvite, setBlocked } from './memberSocialActions';
import { serversToInviteTo, socialMenuEntries, type MenuSource } from './socialMenu';

const ME = 'me';

describe('person entries of the member menu', () => {
  it.each<[string, Parameters<typeof socialMenuEntries>[0], { blocked: boolean; inviteServers: number }, string[]]>([
    [
      'another person with a server to invite to',
      member('ali'),
      { blocked: false, inviteServers: 1 },
      ['inviteToServer', 'message', 'block'],
    ],
    [
      'another person, no server to invite to',
      member('ali'),
      { blocked: false, inviteServers: 0 },
      ['message', 'block'],
    ],
    ['a person I blocked', member('ali'), { blocked: true, inviteServers: 0 }, ['message', 'unblock']],
    ['myself', member(ME), { blocked: false, inviteServers: 2 }, []],
    ['a bot', member('bot', { isBot: true }), { blocked: false, inviteServers: 2 }, []],
  ])('%s', (_name, who, context, entries) => {
    expect(socialMenuEntries(who, ME, context)).toEqual(entries);
  });

  it('offers only servers where I may invite and whose loaded member list lacks the person', () => {
    const servers = [
      server('owned', { ownerId: ME }),
      server('granted', { currentUserPermissions: ['CreateInvites'] }),
      server('plain'),
      server('unloaded', { ownerId: ME }),
      server('joined', { ownerId: ME }),
    ];
    const members = {
      owned: [member(ME)],
      granted: [member(ME)],
      plain: [member(ME)],
      joined: [member(ME), member('ali')],
    };
    expect(serversToInviteTo(servers, members, ME, 'ali').map((entry) => entry.id)).toEqual(['owned', 'granted']);
  });
});

describe('member menu person actions', () => {
  const summary = { id: 'conv-1', type: 'direct', members: [] } as unknown as ConversationSummary;
  const emptyOverview: FriendsOverview = {
    friends: [],
    incomingRequests: [],
    outgoingRequests: [],
    blockedUsers: [],
    blockedByUsers: [],
  };
  const toasts = () => useToastStore.getState().toasts.map((entry) => `${entry.type}: ${entry.message}`);

  beforeEach(() => {
    setLocalePreference('en');
    useToastStore.setState({ toasts: [] });
    useServerStore.getState().reset();
    useServerStore.getState().setServers([server('s2', { name: 'Side Room', ownerId: ME })]);
    useServerStore.getState().setMembers('s2', [member(ME)]);
    useWorkspaceStore.getState().reset();
    useConversationStore.getState().reset();
    useFriendsStore.getState().reset();
    vi.spyOn(serverApi, 'sendDirectInvite').mockResolvedValue({
      invite: { id: 'i', code: 'c', creatorDisplayName: 'Me', createdAt: '', useCount: 0 },
      conversationId: 'conv-1',
    });
    vi.spyOn(conversationApi, 'getConversation').mockResolvedValue(summary);
    vi.spyOn(friendsApi, 'getOverview').mockResolvedValue(emptyOverview);
  });
  afterEach(() => vi.restoreAllMocks());

  it.each<[MenuSource, string, 'server' | 'friends', string | null]>([
    ['message-author', 'success: Invite to Side Room was sent to Ali', 'server', null],
    ['member-list', 'success: Side Room invite was sent to Ali', 'friends', 'conv-1'],
  ])('a direct invite from the %s', async (source, toast, workspace, selected) => {
    const sent = await sendServerInvite(
      useServerStore.getState().servers[0],
      member('ali', { displayName: 'Ali' }),
      source,
    );
    expect(sent).toBe(true);
    expect(serverApi.sendDirectInvite).toHaveBeenCalledWith('s2', 'ali');
    expect(useConversationStore.getState().summaries['conv-1']).toBeDefined();
    expect(useWorkspaceStore.getState().activeWorkspace).toBe(workspace);
    expect(useWorkspaceStore.getState().selectedConversationId).toBe(selected);
    expect(toasts()).toEqual([toast]);
  });

  it('refuses a person who is already in the server, and reports a refused invite', async () => {
    useServerStore.getState().setMembers('s2', [member(ME), member('ali', { displayName: 'Ali' })]);
    expect(
      await sendServerInvite(
        useServerStore.getState().servers[0],
        member('ali', { displayName: 'Ali' }),
        'message-author',
      ),
    ).toBe(false);
    expect(serverApi.sendDirectInvite).not.toHaveBeenCalled();
    useServerStore.getState().setMembers('s2', [member(ME)]);
    vi.mocked(serverApi.sendDirectInvite).mockRejectedValueOnce(new Error('offline'));
    expect(
      await sendServerInvite(
        useServerStore.getState().servers[0],
        member('ali', { displayName: 'Ali' }),
        'member-list',
      ),
    ).toBe(false);
    expect(toasts()).toEqual(['info: Ali is already in Side Room', 'error: The server invite could not be sent.']);
  });

  it.each<[MenuSource, boolean, string]>([
    ['message-author', true, 'success: Ali was blocked'],
    ['message-author', false, 'success: Block removed for Ali'],
    ['member-list', true, 'success: Ali blocked'],
    ['member-list', false, 'success: Ali unblocked'],
  ])('blocking from the %s (block %s)', async (source, block, toast) => {
    vi.spyOn(friendsApi, 'blockUser').mockResolvedValue(undefined);
    vi.spyOn(friendsApi, 'unblockUser').mockResolvedValue(undefined);
    await setBlocked(member('ali', { displayName: 'Ali' }), block, source);
    expect(block ? friendsApi.blockUser : friendsApi.unblockUser).toHaveBeenCalledWith('ali');
    expect(friendsApi.getOverview).toHaveBeenCalled();
    expect(toasts()).toEqual([toast]);
  });
});
