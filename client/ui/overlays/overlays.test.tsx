import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ContextMenu } from './ContextMenu';
import { Dialog } from './Dialog';
import { placeMenu } from './menuPlacement';

describe('placeMenu', () => {
  it.each([
    { pointer: { x: 10, y: 20 }, expected: { x: 10, y: 20 } },
    { pointer: { x: 990, y: 20 }, expected: { x: 788, y: 20 } },
    { pointer: { x: 10, y: 790 }, expected: { x: 10, y: 704 } },
    { pointer: { x: 1000, y: 800 }, expected: { x: 788, y: 704 } },
  ])('keeps $pointer inside a 1000×800 window', ({ pointer, expected }) => {
    expect(placeMenu(pointer, { width: 1000, height: 800 }, { fromRight: 212, fromBottom: 96 })).toEqual(expected);
  });
});

describe('Dialog', () => {
  it('closes on Escape and on a backdrop press, but not while busy', () => {
    const onClose = vi.fn();
    const { rerender } = render(<Dialog title="T" onClose={onClose} busy />);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!);
    expect(onClose).not.toHaveBeenCalled();
    rerender(<Dialog title="T" onClose={onClose} />);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(screen.getByRole('dialog', { name: 'T' })).toBeTruthy();
  });
});

describe('ContextMenu', () => {
  it('moves with the arrow keys, runs an item and closes', () => {
    const onClose = vi.fn();
    const first = vi.fn();
    const second = vi.fn();
    render(
      <ContextMenu
        label="Actions"
        at={{ x: 5, y: 5 }}
        onClose={onClose}
        items={[
          { id: 'a', label: 'A', onSelect: first },
          { id: 'b', label: 'B', onSelect: second, danger: true },
        ]}
      />,
    );
    const menu = screen.getByRole('menu', { name: 'Actions' });
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'A' }));
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'B' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'B' }));
    expect(second).toHaveBeenCalledOnce();
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('closes on Escape and on window blur', () => {
    const onClose = vi.fn();
    render(
      <ContextMenu
        label="M"
        at={{ x: 0, y: 0 }}
        onClose={onClose}
        items={[{ id: 'a', label: 'A', onSelect: vi.fn() }]}
      />,
    );
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.blur(window);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
