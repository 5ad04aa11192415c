import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { t } from '../../../foundation/i18n';
import { useRealtimeStore } from '../../../realtime';
import { registerComposerDropTarget } from '../composerDropTarget';
import { FileDropZone } from './FileDropZone';
import { TypingLine } from './TypingLine';

afterEach(() => {
  cleanup();
  useRealtimeStore.getState().reset();
});

describe('file drop zone', () => {
  const withFiles = (files: File[] = []) => ({ dataTransfer: { types: ['Files'], files, dropEffect: 'none' } });
  const overlay = () => screen.queryByText(t('chat.drop.title'));

  it('keeps the overlay through nested enter and leave, and hands dropped files to the channel composer', () => {
    const received: string[][] = [];
    const unregister = registerComposerDropTarget('c1', (files) => received.push(files.map((file) => file.name)));
    render(
      <FileDropZone channelId="c1">
        <div data-testid="inner">timeline</div>
      </FileDropZone>,
    );
    const zone = screen.getByTestId('file-drop-zone');
    const inner = screen.getByTestId('inner');

    fireEvent.dragEnter(zone, withFiles());
    fireEvent.dragEnter(inner, withFiles());
    fireEvent.dragLeave(inner, withFiles());
    expect(overlay()).not.toBeNull();
    fireEvent.dragLeave(zone, withFiles());
    expect(overlay()).toBeNull();

    fireEvent.dragEnter(zone, withFiles());
    fireEvent.drop(zone, withFiles([new File(['a'], 'a.txt'), new File(['b'], 'b.png')]));
    expect(overlay()).toBeNull();
    expect(received).toEqual([['a.txt', 'b.png']]);
    unregister();
  });

  it('ignores drags that carry no files', () => {
    const addFiles = vi.fn();
    const unregister = registerComposerDropTarget('c1', addFiles);
    render(<FileDropZone channelId="c1">x</FileDropZone>);
    const zone = screen.getByTestId('file-drop-zone');
    fireEvent.dragEnter(zone, { dataTransfer: { types: ['text/plain'], files: [] } });
    expect(overlay()).toBeNull();
    fireEvent.drop(zone, { dataTransfer: { types: ['text/plain'], files: [] } });
    expect(addFiles).not.toHaveBeenCalled();
    unregister();
  });
});

describe('typing line', () => {
  const typing = (scopeId: string, userId: string, displayName: string) =>
    act(() => useRealtimeStore.getState().setTyping({ channelId: scopeId, userId, username: userId, displayName }));

  it.each([
    [['Ali'], 'Ali is typing...'],
    [['Ali', 'Mina'], 'Ali and Mina are typing...'],
    [['Ali', 'Mina', 'Su'], '3 people are typing...'],
  ])('names %j for the scope on screen only', (names, text) => {
    render(<TypingLine scope={{ kind: 'channel', serverId: 's1', channelId: 'c1' }} />);
    typing('c2', 'other', 'Other');
    names.forEach((name, index) => typing('c1', `u${index}`, name));
    expect(screen.getByTestId('typing-line').textContent).toBe(text);
  });

  it('follows a conversation and empties when the entry expires', () => {
    render(<TypingLine scope={{ kind: 'conversation', conversationId: 'd1' }} />);
    typing('d1', 'u1', 'Ali');
    expect(screen.getByTestId('typing-line').textContent).toBe('Ali is typing...');
    act(() => useRealtimeStore.getState().clearTyping('d1', 'u1'));
    expect(screen.getByTestId('typing-line').textContent).toBe('');
  });
});
