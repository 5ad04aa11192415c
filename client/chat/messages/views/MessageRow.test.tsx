import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useExternalLinkStore } from '../../links/externalLinkStore';
import { at, channelMessage } from '../../testing/messageFactory';
import type { RowState } from '../timeline/rowStates';
import type { MentionDisplay } from './mentionDisplay';
import { MessageRow } from './MessageRow';
import { useAuthorOverlayStore } from '../../members/authorOverlayStore';
import { MessageActionsContext, type MessageActionsValue } from '../../messageActions/views/MessageActionsContext';

const MEMBER = '11111111-1111-1111-1111-111111111111';
const STRANGER = '22222222-2222-2222-2222-222222222222';
const ROLE = '33333333-3333-3333-3333-333333333333';

const mentions: MentionDisplay = {
  userLabel: (id) => (id === MEMBER ? 'Mert' : null),
  roleLabel: (id) => (id === ROLE ? 'Designers' : null),
  roleColour: (id) => (id === ROLE ? '#E67E22' : null),
};

const plain: RowState = { own: false, showsHeader: true, highlighted: false, recentUnread: false };

afterEach(() => useExternalLinkStore.setState({ request: null, opening: false, failed: false }));

describe('message row', () => {
  it.each<[string, RowState, string[], boolean]>([
    ['a group header shows the author', plain, ['message-row--header'], true],
    [
      'a continuation shows only the compact time',
      { ...plain, showsHeader: false },
      ['message-row--continuation'],
      false,
    ],
    [
      'own, highlighted and recent unread states',
      { own: true, showsHeader: true, highlighted: true, recentUnread: true },
      ['message-row--own', 'message-row--highlighted', 'message-row--unread'],
      true,
    ],
  ])('%s', (_name, state, classes, showsAuthor) => {
    render(
      <MessageRow
        message={channelMessage('m1', { authorDisplayName: 'Ayşe', createdAt: at(0) })}
        state={state}
        kind="channel"
        mentions={mentions}
      />,
    );
    const row = screen.getByTestId('message-m1');
    for (const name of classes) expect(row.classList.contains(name)).toBe(true);
    expect(within(row).queryByText('Ayşe') !== null).toBe(showsAuthor);
  });

  it('draws mentions as pills with member and role labels, unknown people as "@mention"', () => {
    const content = `hi <@${MEMBER}> and <@&${ROLE}> and <@${STRANGER}>`;
    render(<MessageRow message={channelMessage('m1', { content })} state={plain} kind="channel" mentions={mentions} />);
    expect(screen.getByText('@Mert').className).toContain('mention-pill--user');
    expect(screen.getByText('@Designers').getAttribute('style')).toContain('color');
    expect(screen.getByText('@mention')).toBeTruthy();
  });

  it('keeps mention tokens as text in conversations', () => {
    render(
      <MessageRow
        message={channelMessage('m1', { content: `<@${MEMBER}>` })}
        state={plain}
        kind="conversation"
        mentions={null}
      />,
    );
    expect(screen.getByText(`<@${MEMBER}>`)).toBeTruthy();
  });

  it('asks before following a link instead of leaving the app', () => {
    render(
      <MessageRow
        message={channelMessage('m1', { content: 'see https://www.example.org/a).' })}
        state={plain}
        kind="channel"
        mentions={mentions}
      />,
    );
    const link = screen.getByRole('link', { name: 'https://www.example.org/a' });
    const followed = fireEvent.click(link);
    expect(followed).toBe(false);
    expect(useExternalLinkStore.getState().request).toMatchObject({
      url: 'https://www.example.org/a',
      host: 'example.org',
    });
  });

  it.each<[string, Parameters<typeof channelMessage>[1], string | null, string | null]>([
    ['an edited message says so', { editedAt: at(10) }, '(Edited)', null],
    [
      'a deleted message shows neither its text nor its files',
      {
        isDeleted: true,
        attachments: [
          { id: 'a', fileName: 'x.pdf', contentType: 'application/pdf', sizeBytes: 1536, isImage: false, url: 'u' },
        ],
      },
      'Deleted message',
      'x.pdf',
    ],
    [
      'a file shows its size and a browser download button',
      {
        attachments: [
          { id: 'a', fileName: 'x.pdf', contentType: 'application/pdf', sizeBytes: 1536, isImage: false, url: 'u' },
        ],
      },
      '1.5 KB',
      null,
    ],
    [
      'a reply quotes its author and text',
      { replyTo: { authorId: 'u2', authorDisplayName: 'Mert', content: 'the original', isDeleted: false } },
      'the original',
      null,
    ],
    [
      'reactions with a count of zero are hidden',
      {
        reactions: [
          { key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, count: 0, reactedByCurrentUser: false },
        ],
      },
      null,
      '👍',
    ],
  ])('%s', (_name, fields, shown, hidden) => {
    render(<MessageRow message={channelMessage('m1', fields)} state={plain} kind="channel" mentions={mentions} />);
    if (shown) expect(screen.getByText(shown)).toBeTruthy();
    if (hidden) expect(screen.queryByText(hidden)).toBeNull();
  });

  it('labels a file\'s save button "Download" outside the desktop host', () => {
    const attachments = [
      { id: 'a', fileName: 'x.pdf', contentType: 'application/pdf', sizeBytes: 10, isImage: false, url: 'u' },
    ];
    render(
      <MessageRow message={channelMessage('m1', { attachments })} state={plain} kind="channel" mentions={mentions} />,
    );
    expect(screen.getByRole('button', { name: 'Download' })).toBeTruthy();
  });

  it('opens the author popout on a click and the member menu on a right click, in a server channel', () => {
    const scope = {} as MessageActionsValue['scope'];
    const value: MessageActionsValue = {
      scope,
      currentUserId: 'me',
      mayManageMessages: false,
      mayAddReactions: false,
      mayManageReactions: false,
      serverId: 's1',
    };
    render(
      <MessageActionsContext.Provider value={value}>
        <MessageRow
          message={channelMessage('m1', { authorId: MEMBER, authorDisplayName: 'Mert' })}
          state={plain}
          kind="channel"
          mentions={mentions}
        />
      </MessageActionsContext.Provider>,
    );
    fireEvent.click(screen.getByText('Mert'));
    expect(useAuthorOverlayStore.getState()).toMatchObject({
      serverId: 's1',
      overlay: { kind: 'popout', userId: MEMBER },
    });
    fireEvent.contextMenu(screen.getAllByRole('button', { name: 'Mert' })[0], { clientX: 40, clientY: 60 });
    expect(useAuthorOverlayStore.getState().overlay).toEqual({ kind: 'menu', userId: MEMBER, at: { x: 40, y: 60 } });
    useAuthorOverlayStore.getState().change(null);
  });

  it.each<[string, (row: HTMLElement) => void]>([
    ['pointed at', (row) => fireEvent.mouseEnter(row)],
    ['focused from the keyboard', (row) => act(() => within(row).getAllByRole('button', { name: 'Mert' })[0].focus())],
  ])('offers the action bar once the row is %s', (_name, reveal) => {
    const scope = { key: 'channel:c1', supportsModeration: true } as MessageActionsValue['scope'];
    const value: MessageActionsValue = {
      scope,
      currentUserId: 'me',
      mayManageMessages: true,
      mayAddReactions: true,
      mayManageReactions: false,
      serverId: 's1',
    };
    render(
      <MessageActionsContext.Provider value={value}>
        <MessageRow
          message={channelMessage('m1', { authorId: MEMBER, authorDisplayName: 'Mert' })}
          state={plain}
          kind="channel"
          mentions={mentions}
        />
      </MessageActionsContext.Provider>,
    );
    const row = screen.getByTestId('message-m1');
    expect(within(row).queryByRole('toolbar')).toBeNull();
    reveal(row);
    const bar = within(row).getByRole('toolbar', { name: 'Message actions' });
    expect(
      within(bar)
        .getAllByRole('button')
        .map((button) => button.getAttribute('aria-label')),
    ).toEqual(['Reply to message', 'Pin message', 'Add reaction', 'Report message']);
  });
});
