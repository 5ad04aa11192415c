import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useReadStateStore } from '../../chat/messages/readStateStore';
import { useServerDialogsStore } from '../../chat/servers/views/settings/serverDialogsStore';
import { useServerStore } from '../../chat/servers/serverStore';
import { category, channel, member, server } from '../../chat/testing/communityFactory';
import { useVoiceStore } from '../../voice/voiceStore';
import { useAddServerDialogStore } from '../rail/addServer/addServerDialogStore';
import { WorkspaceLayout } from './WorkspaceLayout';
import { useWorkspaceStore } from '../../foundation/app/workspaceStore';

// The areas' own views are stood in for: this suite checks which of them the layout shows.
vi.mock('../../chat/servers/views/channels/ChannelPanel', () => ({
  ChannelPanel: ({ serverId }: { serverId: string }) => <div data-testid="channel-panel" data-server={serverId} />,
}));
vi.mock('../../chat/messages/views/MessageWindow', () => ({
  MessageWindow: ({ scope }: { scope: { channelId?: string } }) => (
    <div data-testid="message-window" data-channel={scope.channelId} />
  ),
}));
vi.mock('../../chat/composer/views/ChannelComposer', () => ({ ChannelComposer: () => <div data-testid="composer" /> }));
vi.mock('../../chat/composer/views/TypingLine', () => ({ TypingLine: () => <div data-testid="typing" /> }));
vi.mock('../../chat/servers/views/settings/ServerDialogs', () => ({ ServerDialogs: () => null }));

const CHANNELS = [
  channel('t1', { name: 'general', position: 0 }),
  channel('t2', { name: 'design', position: 1, topic: 'Sketches and reviews' }),
  channel('v1', { name: 'Lounge', type: 'voice', position: 2 }),
];

function seedServer(channels = CHANNELS) {
  const servers = useServerStore.getState();
  servers.setServers([server('s1', { name: 'Deep Circuit' }), server('s2', { name: 'Other' })]);
  servers.applyStructure({
    server: server('s1', { name: 'Deep Circuit', memberCount: 9 }),
    categories: [],
    channels,
    members: [member('u1', { displayName: 'Ayşe' }), member('u2', { displayName: 'Mert', status: 'offline' })],
    directoryPage: {
      members: [member('u1', { displayName: 'Ayşe' }), member('u2', { displayName: 'Mert', status: 'offline' })],
    },
    roles: [],
    commands: [],
  });
}

function select(activeChannelId: string | null, activeTextChannelId: string | null = null) {
  useServerStore.setState({ activeServerId: 's1', activeChannelId, activeTextChannelId });
}

const column = (side: 'left' | 'centre' | 'right') => within(screen.getByTestId(`workspace-${side}`));

beforeEach(() => {
  useServerStore.getState().reset();
  useWorkspaceStore.getState().reset();
  useReadStateStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useServerDialogsStore.getState().close();
  useAddServerDialogStore.getState().close();
});

describe('workspace columns', () => {
  it.each([
    {
      name: 'friends workspace',
      arrange: () => {
        seedServer();
        select('t1');
        useWorkspaceStore.getState().setActiveWorkspace('friends');
      },
      left: 'No conversations yet',
      centre: 'No conversation selected',
      right: 'Friends and requests',
    },
    {
      name: 'server workspace with an active server',
      arrange: () => {
        seedServer();
        select('t1');
      },
      left: 'Ayşe',
      centre: 'general',
      right: null,
    },
    {
      name: 'server workspace without an active server',
      arrange: () => seedServer(),
      left: 'Standing by',
      centre: 'You do not have a workspace yet',
      right: 'Channel area is waiting',
    },
  ])('$name', ({ arrange, left, centre, right }) => {
    arrange();
    render(<WorkspaceLayout />);
    expect(column('left').getByText(left)).toBeTruthy();
    expect(column('centre').getByText(centre)).toBeTruthy();
    if (right) expect(column('right').getByText(right)).toBeTruthy();
    else expect(column('right').getByTestId('channel-panel').dataset.server).toBe('s1');
  });

  it('the empty workspace card opens the add-server dialog on its Create tab', () => {
    render(<WorkspaceLayout />);
    fireEvent.click(column('centre').getByRole('button', { name: 'Add server' }));
    expect(screen.getByRole('dialog', { name: 'Create your server' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Create' }).getAttribute('aria-selected')).toBe('true');
  });

  it('shows the placeholders again once the active server is removed', () => {
    seedServer();
    select('t1');
    render(<WorkspaceLayout />);
    act(() => useServerStore.getState().removeServer('s1'));
    expect(column('centre').getByText('You do not have a workspace yet')).toBeTruthy();
    expect(column('left').getByText('Standing by')).toBeTruthy();
  });
});

describe('centre panel', () => {
  it.each([
    {
      name: 'a watched share in this server’s voice channel',
      active: 't1',
      text: 't1',
      share: 'v1',
      shows: 'share-view',
      title: 'Ali is live',
    },
    {
      name: 'a watched share in another server’s channel',
      active: 't1',
      text: 't1',
      share: 'elsewhere',
      shows: 'chat',
      title: 'general',
    },
    { name: 'a voice channel selected', active: 'v1', text: 't2', share: null, shows: 'voice-view', title: 'Lounge' },
    { name: 'a text channel selected', active: 't2', text: 't2', share: null, shows: 'chat', title: 'design' },
    {
      name: 'no active channel, a remembered text channel',
      active: null,
      text: 't2',
      share: null,
      shows: 'chat',
      title: 'design',
    },
    {
      name: 'an active channel that no longer exists',
      active: 'gone',
      text: null,
      share: null,
      shows: 'waiting',
      title: 'Waiting for channel selection',
    },
  ])('$name', ({ active, text, share, shows, title }) => {
    seedServer();
    select(active, text);
    if (share) {
      useVoiceStore.getState().setActiveChannel(share);
      useVoiceStore.getState().setScreenShares([
        {
          userId: 'u2',
          displayName: 'Ali',
          label: 'Screen share',
          surfaceLabel: 'Screen',
          isLocal: false,
          videoTrack: null,
          audioTrack: null,
        },
      ]);
      useVoiceStore.getState().setActiveScreenShare('u2');
    }
    render(<WorkspaceLayout />);
    const centre = column('centre');
    if (shows === 'chat') {
      expect(within(centre.getByTestId('chat-header')).getByRole('heading', { name: title })).toBeTruthy();
      expect(centre.getByTestId('message-window')).toBeTruthy();
      expect(centre.getByTestId('typing')).toBeTruthy();
      expect(centre.getByTestId('composer')).toBeTruthy();
    } else if (shows === 'waiting') {
      expect(centre.getByText(title)).toBeTruthy();
      expect(centre.getByText('Select a channel from the right panel to start.')).toBeTruthy();
    } else {
      expect(within(centre.getByTestId(shows)).getByRole('heading', { name: title })).toBeTruthy();
    }
  });

  it.each([
    { name: 'its own topic', channels: CHANNELS, open: 't2', line: 'Sketches and reviews' },
    { name: 'the server’s focus text', channels: CHANNELS, open: 't1', line: 'Sketches and reviews' },
    {
      name: 'the first topic in panel order, not in list order',
      channels: [
        channel('t1', { name: 'general', categoryId: 'late', position: 0, topic: 'Late topic' }),
        channel('t3', { name: 'lobby', categoryId: 'early', position: 0 }),
        channel('t4', { name: 'notes', categoryId: 'early', position: 1, topic: 'Early topic' }),
      ],
      categories: [category('early', 0), category('late', 1)],
      open: 't3',
      line: 'Early topic',
    },
    {
      name: 'the default line',
      channels: [channel('t1', { name: 'general', topic: '   ' })],
      open: 't1',
      line: 'A quiet, glassy operations surface is ready.',
    },
  ])('the chat header shows $name', ({ channels, categories, open, line }) => {
    seedServer(channels);
    if (categories) useServerStore.getState().setCategories('s1', categories);
    select(open, open);
    render(<WorkspaceLayout />);
    const header = within(screen.getByTestId('chat-header'));
    expect(header.getByText(line)).toBeTruthy();
    expect(header.getByText('#')).toBeTruthy();
    expect(header.getByText('2 members')).toBeTruthy();
  });

  it('returning from home shows the same server and channel again', () => {
    seedServer();
    select('t2', 't2');
    render(<WorkspaceLayout />);
    act(() => useWorkspaceStore.getState().setActiveWorkspace('friends'));
    expect(screen.queryByTestId('message-window')).toBeNull();
    act(() => useWorkspaceStore.getState().setActiveWorkspace('server'));
    expect(screen.getByTestId('message-window').dataset.channel).toBe('t2');
  });
});

describe('overlays', () => {
  it('opening one workspace dialog closes the other', () => {
    render(<WorkspaceLayout />);
    act(() => useServerDialogsStore.getState().openServerSettings('s1'));
    act(() => useAddServerDialogStore.getState().openAddServer('join'));
    expect(useServerDialogsStore.getState().open).toBeNull();
    act(() => useServerDialogsStore.getState().openLeaveServer('s1'));
    expect(useAddServerDialogStore.getState().open).toBe(false);
  });
});
