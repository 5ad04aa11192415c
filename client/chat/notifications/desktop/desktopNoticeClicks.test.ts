import { describe, expect, it, vi } from 'vitest';
import type { ConversationSummary } from '../../../account/records';
import { createWorkspaceStore } from '../../../foundation/app/workspaceStore';
import { createConversationStore } from '../../conversations/conversationStore';
import { createChannelMessageStore } from '../../messages/channelMessageStore';
import { createServerStore } from '../../servers/serverStore';
import { channel, server } from '../../testing/communityFactory';
import { openNoticeSource, parseNoticeClick, type NoticeClick, type NoticeClickDeps } from './desktopNoticeClicks';

describe('reading a clicked notification', () => {
  it.each([
    { extra: null, expected: null },
    { extra: { kind: 'other', notificationId: 'n1' }, expected: null },
    { extra: { kind: 'notification', notificationId: 7 }, expected: null },
    {
      extra: { kind: 'notification', notificationId: 'n1', serverId: 's1', channelId: 5, messageId: 'm1' },
      expected: {
        notificationId: 'n1',
        friendshipId: null,
        serverId: 's1',
        channelId: null,
        messageId: 'm1',
        conversationId: null,
        conversationMessageId: null,
      },
    },
  ])('$extra', ({ extra, expected }) => {
    expect(parseNoticeClick(extra)).toEqual(expected);
  });
});

function click(fields: Partial<NoticeClick>): NoticeClick {
  return {
    notificationId: 'n1',
    friendshipId: null,
    serverId: null,
    channelId: null,
    messageId: null,
    conversationId: null,
    conversationMessageId: null,
    ...fields,
  };
}

function setup(options: { serversKnown: boolean; openServerFails?: boolean }) {
  const deps = {
    workspace: createWorkspaceStore(),
    servers: createServerStore(),
    conversations: createConversationStore(),
    channelMessages: createChannelMessageStore(),
    getConversation: vi.fn(async (id: string) => ({ id, name: 'Proje' }) as unknown as ConversationSummary),
    getServers: vi.fn(async () => [server('s1')]),
    openServer: vi.fn(async (serverId: string) => {
      if (options.openServerFails) throw new Error('offline');
      deps.servers.getState().setActiveServer(serverId);
      deps.servers
        .getState()
        .setChannels(serverId, [
          channel('voice', { type: 'voice', position: 0 }),
          channel('general', { position: 1 }),
          channel('design', { position: 2 }),
        ]);
    }),
  } satisfies NoticeClickDeps;
  if (options.serversKnown) deps.servers.getState().setServers([server('s1')]);
  return deps;
}

describe('opening what a desktop notification was about', () => {
  it('opens the mentioned channel with a jump to the message, without marking anything read', async () => {
    const deps = setup({ serversKnown: true });
    await openNoticeSource(click({ serverId: 's1', channelId: 'design', messageId: 'm1' }), deps);
    const servers = deps.servers.getState();
    expect({
      active: servers.activeChannelId,
      text: servers.activeTextChannelId,
      mode: deps.workspace.getState().activeWorkspace,
    }).toEqual({
      active: 'design',
      text: 'design',
      mode: 'server',
    });
    expect(deps.channelMessages.getState().pendingJumpTarget).toEqual({
      serverId: 's1',
      channelId: 'design',
      messageId: 'm1',
      source: 'notification',
    });
    expect(deps.getServers).not.toHaveBeenCalled();
  });

  it('reloads the server list for a server it does not know and falls back to the first text channel', async () => {
    const deps = setup({ serversKnown: false });
    await openNoticeSource(click({ serverId: 's1', channelId: 'gone' }), deps);
    expect(deps.getServers).toHaveBeenCalledTimes(1);
    expect(deps.servers.getState().activeChannelId).toBe('general');
  });

  it('drops the pending jump when the server cannot be opened', async () => {
    const deps = setup({ serversKnown: true, openServerFails: true });
    await openNoticeSource(click({ serverId: 's1', channelId: 'design', messageId: 'm1' }), deps);
    const messages = deps.channelMessages.getState();
    expect({ jump: messages.pendingJumpTarget, loading: messages.jumpLoading }).toEqual({ jump: null, loading: false });
  });

  it('opens a conversation in the friends workspace, and stays put when it cannot be fetched', async () => {
    const deps = setup({ serversKnown: true });
    await openNoticeSource(click({ conversationId: 'k1' }), deps);
    expect(deps.workspace.getState().selectedConversationId).toBe('k1');
    expect(deps.workspace.getState().activeWorkspace).toBe('friends');

    const failing = setup({ serversKnown: true });
    failing.getConversation.mockRejectedValueOnce(new Error('gone'));
    await openNoticeSource(click({ conversationId: 'k2' }), failing);
    expect(failing.workspace.getState().selectedConversationId).toBeNull();
  });
});
