import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { TitleBar } from './TitleBar';

type Handler = (envelope: unknown) => void;

function installShell(maximized: { value: boolean }) {
  const listeners = new Map<string, Handler>();
  const invoke = vi.fn(async (name: string) => (name === 'window.isMaximized' ? maximized.value : null));
  window.__MURMIKA_SHELL__ = {
    invoke,
    listen: async (event: string, handler: Handler) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
  };
  return { invoke, emit: (event: string) => listeners.get(event)?.({ event, id: 1, payload: {} }) };
}

afterEach(() => {
  delete window.__MURMIKA_SHELL__;
});

describe('title bar', () => {
  it('shows only the product name in a browser', () => {
    render(<TitleBar />);
    expect(screen.getByText('Murmika')).toBeTruthy();
    expect(screen.queryAllByRole('button')).toHaveLength(0);
  });

  it('offers the window controls with their labels and follows the maximised state', async () => {
    const maximized = { value: false };
    const shell = installShell(maximized);
    render(<TitleBar />);
    await screen.findByRole('button', { name: 'Büyüt' });
    screen.getByRole('button', { name: 'Küçült' }).click();
    screen.getByRole('button', { name: 'Kapat' }).click();
    expect(shell.invoke).toHaveBeenCalledWith('window.minimize', {});
    expect(shell.invoke).toHaveBeenCalledWith('window.close', {});
    maximized.value = true;
    act(() => shell.emit('murmika://window-resized'));
    await screen.findByRole('button', { name: 'Eski boyuta getir' });
  });

  it('starts a native drag only after the pointer moved 4 pixels with the button held', async () => {
    const shell = installShell({ value: false });
    render(<TitleBar />);
    const strip = screen.getByTestId('title-bar-drag');
    fireEvent.pointerDown(strip, { button: 0, buttons: 1, clientX: 100, clientY: 10 });
    fireEvent.pointerMove(strip, { buttons: 1, clientX: 103, clientY: 12 });
    expect(shell.invoke).not.toHaveBeenCalledWith('window.startDragging', {});
    fireEvent.pointerMove(strip, { buttons: 1, clientX: 104, clientY: 12 });
    await waitFor(() => expect(shell.invoke).toHaveBeenCalledWith('window.startDragging', {}));
    fireEvent.doubleClick(strip);
    expect(shell.invoke).toHaveBeenCalledWith('window.toggleMaximize', {});
  });
});
