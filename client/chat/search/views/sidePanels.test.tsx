// The search and pins panels show message text with mentions named as the timeline names them.
import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useServerStore } from '../../servers/serverStore';
import { usePinsPanelStore } from '../../pins/pinsPanelStore';
import { PinsPanel } from '../../pins/views/PinsPanel';
import { channelMessage } from '../../testing/messageFactory';
import { member } from '../../testing/communityFactory';
import { useSearchStore } from '../searchStore';
import { SearchPanel } from './SearchPanel';

const ADA = '11111111-1111-1111-1111-111111111111';

afterEach(() => {
  useServerStore.getState().reset();
  useSearchStore.setState({ channelId: null, text: '', entries: [], status: 'short' });
  usePinsPanelStore.setState({ channelId: null, messages: [], status: 'loading', error: null });
});

describe('side panels name mentions', () => {
  it('in a search hit', () => {
    useServerStore.getState().setMembers('s1', [member(ADA, { displayName: 'Ada' })]);
    const message = channelMessage('m1', { content: `<@${ADA}> plan`, channelId: 'c1' });
    useSearchStore.setState({
      channelId: 'c1',
      text: 'plan',
      status: 'ready',
      entries: [{ message, excerpt: `<@${ADA}> plan` }],
    });
    render(<SearchPanel serverId="s1" channelId="c1" />);
    expect(screen.getByText('@Ada plan')).toBeTruthy();
  });

  it('in a pinned message', () => {
    useServerStore.getState().setMembers('s1', [member(ADA, { displayName: 'Ada' })]);
    const message = channelMessage('m1', { content: `ask <@${ADA}>`, channelId: 'c1' });
    usePinsPanelStore.setState({ channelId: 'c1', status: 'ready', messages: [message], error: null });
    render(<PinsPanel serverId="s1" channelId="c1" />);
    expect(screen.getByText('ask @Ada')).toBeTruthy();
  });
});
