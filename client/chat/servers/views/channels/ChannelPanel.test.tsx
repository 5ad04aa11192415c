import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../../../account/session';
import { navigation } from '../../../navigation/appNavigation';
import { voiceParticipantFromRecord } from '../../../../account/records/voiceParticipant';
import { useVoiceStore } from '../../../../voice/voiceStore';
import { useReadStateStore } from '../../../messages/readStateStore';
import { category, channel, server } from '../../../testing/communityFactory';
import { channelEditing } from '../../channelEditing';
import { useServerStore } from '../../serverStore';
import { ChannelPanel } from './ChannelPanel';
import { registerMentionCountSource } from './mentionCounts';

// Screen order: announcements | Talk (general, design, Lounge)
function seed(permissions: string[] = [], ownerId = 'someone') {
  useServerStore.setState({
    servers: [
      server('s1', { name: 'Deep Circuit', ownerId, currentUserPermissions: permissions }),
      server('s2', { name: 'Other' }),
    ],
    categories: { s1: [category('talk', 1)], s2: [category('k2', 0)] },
    channels: {
      s1: [
        channel('announcements', { position: 0 }),
        channel('general', { categoryId: 'talk', position: 0 }),
        channel('design', { categoryId: 'talk', position: 1 }),
        channel('lounge', { name: 'Lounge', type: 'voice', categoryId: 'talk', position: 2 }),
      ],
      s2: [channel('elsewhere', { categoryId: 'k2', position: 0 })],
    },
    activeServerId: 's1',
    activeChannelId: 'general',
    activeTextChannelId: 'general',
  });
}

beforeEach(() => {
  useAuthStore.setState({
    user: {
      id: 'me',
      username: 'me',
      displayName: 'Me',
      email: '',
      avatarUrl: null,
      status: 'online',
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    },
    isAuthenticated: true,
  });
  useReadStateStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useServerStore.getState().reset();
});
afterEach(() => {
  vi.restoreAllMocks();
  registerMentionCountSource({ subscribe: () => () => undefined, counts: () => ({}) });
});

const row = (id: string) => screen.getByTestId(`channel-row-${id}`);

describe('channel panel', () => {
  it('shows the tree in order with unread, mention and voice details, and selects through navigation', () => {
    seed();
    useReadStateStore.setState({ counts: { general: 4, design: 2 } });
    const mentions = { design: 120 };
    registerMentionCountSource({ subscribe: () => () => undefined, counts: () => mentions });
    useVoiceStore.getState().setChannelParticipantsSnapshot(['lounge'], {
      lounge: [
        voiceParticipantFromRecord({ userId: 'u1', displayName: 'Quiet' }),
        { ...voiceParticipantFromRecord({ userId: 'u2', displayName: 'Talker' }), isSpeaking: true },
      ],
    });
    const select = vi.spyOn(navigation, 'selectChannel').mockImplementation(() => undefined);
    render(<ChannelPanel serverId="s1" />);

    const order = Array.from(document.querySelectorAll('[data-row-kind]')).map((element) =>
      element.getAttribute('data-row-id'),
    );
    expect(order).toEqual(['announcements', 'talk', 'general', 'design', 'lounge']);
    // The selected channel shows no unread mark even with a count.
    expect(screen.queryByTestId('channel-unread-general')).toBeNull();
    expect(screen.getByTestId('channel-unread-design')).toBeTruthy();
    expect(screen.getByTestId('channel-mentions-design').textContent).toBe('99+');
    expect(within(row('lounge')).getByText('2')).toBeTruthy();
    const roster = row('lounge').parentElement!.querySelectorAll('.voice-roster__name');
    expect(Array.from(roster).map((name) => name.textContent)).toEqual(['Talker', 'Quiet']);
    expect(row('general').getAttribute('aria-current')).toBe('true');

    fireEvent.click(row('design'));
    expect(select).toHaveBeenCalledWith(expect.objectContaining({ id: 'design', type: 'text' }));
  });

  it('collapses a category by click or key and remembers it per server', () => {
    seed();
    const { rerender } = render(<ChannelPanel serverId="s1" />);
    const header = screen.getByTestId('category-talk');
    fireEvent.click(header);
    expect(header.getAttribute('aria-expanded')).toBe('false');
    expect(screen.queryByTestId('channel-row-general')).toBeNull();

    rerender(<ChannelPanel serverId="s2" />);
    expect(screen.getByTestId('channel-row-elsewhere')).toBeTruthy();
    rerender(<ChannelPanel serverId="s1" />);
    expect(screen.queryByTestId('channel-row-general')).toBeNull();
    fireEvent.click(screen.getByTestId('category-talk'));
    expect(screen.getByTestId('channel-row-general')).toBeTruthy();
  });

  it('moves the focus between rows with the arrow keys', () => {
    seed();
    render(<ChannelPanel serverId="s1" />);
    row('announcements').focus();
    fireEvent.keyDown(row('announcements'), { key: 'ArrowDown' });
    expect(document.activeElement).toBe(screen.getByTestId('category-talk'));
    fireEvent.keyDown(document.activeElement!, { key: 'End' });
    expect(document.activeElement).toBe(row('lounge'));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(row('design'));
  });

  it('opens no row menu for a plain member and a delete confirmation for the owner', () => {
    seed([]);
    const { unmount } = render(<ChannelPanel serverId="s1" />);
    fireEvent.contextMenu(row('design'));
    expect(screen.queryByRole('menu')).toBeNull();
    unmount();

    seed([], 'me');
    render(<ChannelPanel serverId="s1" />);
    fireEvent.contextMenu(row('design'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Delete' }));
    expect(screen.getByRole('dialog', { name: 'Delete design?' })).toBeTruthy();
  });

  describe('dragging', () => {
    // Rows are 20 px high in screen order; the tree spans them.
    function layOutRows() {
      vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
        const rows = Array.from(document.querySelectorAll('[data-row-kind]'));
        const index = rows.indexOf(this);
        if (index >= 0) return DOMRect.fromRect({ x: 0, y: index * 20, width: 200, height: 20 });
        return DOMRect.fromRect({ x: 0, y: 0, width: 200, height: rows.length * 20 });
      });
    }

    it('starts only past the threshold, moves to the lit slot and swallows the closing click', async () => {
      seed(['ManageChannelOrder']);
      const move = vi.spyOn(channelEditing, 'moveItem').mockResolvedValue('saved');
      const select = vi.spyOn(navigation, 'selectChannel').mockImplementation(() => undefined);
      render(<ChannelPanel serverId="s1" />);
      layOutRows();

      fireEvent.pointerDown(row('announcements'), { button: 0, clientX: 50, clientY: 10 });
      act(() => {
        window.dispatchEvent(new PointerEvent('pointermove', { clientX: 52, clientY: 13 }));
      });
      expect(document.querySelector('.channel-tree--dragging')).toBeNull();
      act(() => {
        // Lower half of "design" (row 3): after it, inside its category.
        window.dispatchEvent(new PointerEvent('pointermove', { clientX: 50, clientY: 75 }));
      });
      expect(row('design').className).toContain('channel-row--drop-after');
      act(() => {
        window.dispatchEvent(new PointerEvent('pointerup', { clientX: 50, clientY: 75 }));
      });
      fireEvent.click(row('announcements'));
      expect(move).toHaveBeenCalledWith(
        's1',
        { kind: 'channel', id: 'announcements' },
        { kind: 'category', categoryId: 'talk', index: 2 },
      );
      expect(select).not.toHaveBeenCalled();
      await act(async () => undefined);
    });

    it.each([
      [
        'released outside the tree',
        () => window.dispatchEvent(new PointerEvent('pointerup', { clientX: 900, clientY: 40 })),
      ],
      ['the pointer is cancelled', () => window.dispatchEvent(new PointerEvent('pointercancel'))],
      ['the window loses focus', () => window.dispatchEvent(new Event('blur'))],
    ])('cancels when %s', (_name, end) => {
      seed([], 'me');
      const move = vi.spyOn(channelEditing, 'moveItem').mockResolvedValue('saved');
      render(<ChannelPanel serverId="s1" />);
      layOutRows();
      fireEvent.pointerDown(row('announcements'), { button: 0, clientX: 50, clientY: 10 });
      act(() => {
        window.dispatchEvent(new PointerEvent('pointermove', { clientX: 50, clientY: 45 }));
      });
      act(() => {
        end();
      });
      window.dispatchEvent(new PointerEvent('pointerup', { clientX: 50, clientY: 45 }));
      expect(move).not.toHaveBeenCalled();
      expect(document.querySelector('.channel-tree--dragging')).toBeNull();
    });

    it('never starts without the right to reorder', () => {
      seed(['EditChannels']);
      const move = vi.spyOn(channelEditing, 'moveItem').mockResolvedValue('saved');
      render(<ChannelPanel serverId="s1" />);
      layOutRows();
      fireEvent.pointerDown(row('announcements'), { button: 0, clientX: 50, clientY: 10 });
      act(() => {
        window.dispatchEvent(new PointerEvent('pointermove', { clientX: 50, clientY: 75 }));
        window.dispatchEvent(new PointerEvent('pointerup', { clientX: 50, clientY: 75 }));
      });
      expect(move).not.toHaveBeenCalled();
    });
  });
});
