import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef } from 'react';
import { describe, expect, it } from 'vitest';
import { useTimelineKeys } from './useTimelineKeys';

function Timeline() {
  const scroller = useRef<HTMLDivElement>(null);
  const onKeyDown = useTimelineKeys(scroller);
  return (
    <>
      <button type="button">Before</button>
      <div ref={scroller} role="log" aria-label="Messages" tabIndex={0} onKeyDown={onKeyDown}>
        {['1', '2', '3'].map((id) => (
          <article key={id} data-testid={`message-${id}`} aria-label={`Message ${id}`}>
            <button type="button">Author {id}</button>
            <div role="toolbar">
              <button type="button">Reply {id}</button>
              <button type="button">React {id}</button>
            </div>
          </article>
        ))}
      </div>
      <textarea aria-label="Composer" />
    </>
  );
}

const focused = () => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent;

describe('timeline keys', () => {
  it('is one Tab stop followed by the newest message’s controls only', async () => {
    const user = userEvent.setup();
    render(<Timeline />);
    screen.getByRole('button', { name: 'Before' }).focus();
    const order: (string | null | undefined)[] = [];
    for (let press = 0; press < 5; press += 1) {
      await user.tab();
      order.push(focused());
    }
    expect(order).toEqual(['Messages', 'Author 3', 'Reply 3', 'React 3', 'Composer']);
    await user.tab({ shift: true });
    expect(focused()).toBe('React 3');
  });

  it('moves between messages with the arrows; the focused message’s controls follow it in the Tab order', async () => {
    const user = userEvent.setup();
    render(<Timeline />);
    screen.getByRole('log').focus();
    await user.keyboard('{ArrowUp}');
    expect(focused()).toBe('Message 3');
    await user.keyboard('{ArrowUp}{ArrowUp}{ArrowUp}');
    expect(focused()).toBe('Message 1');
    await user.keyboard('{End}');
    expect(focused()).toBe('Message 3');
    await user.keyboard('{Home}{ArrowDown}');
    expect(focused()).toBe('Message 2');
    await user.tab();
    expect(focused()).toBe('Author 2');
    expect(screen.getByRole('button', { name: 'Author 3' }).tabIndex).toBe(-1);
    // Leaving the timeline makes the newest message current again, next to the composer.
    screen.getByRole('textbox', { name: 'Composer' }).focus();
    await user.tab({ shift: true });
    expect(focused()).toBe('React 3');
  });

  it('Enter or the context-menu key opens the message’s action bar; Left and Right move along it, Escape goes back', async () => {
    const user = userEvent.setup();
    render(<Timeline />);
    screen.getByTestId('message-2').focus();
    await user.keyboard('{Enter}');
    expect(focused()).toBe('Reply 2');
    await user.keyboard('{ArrowRight}');
    expect(focused()).toBe('React 2');
    await user.keyboard('{ArrowRight}');
    expect(focused()).toBe('Reply 2');
    await user.keyboard('{Escape}');
    expect(focused()).toBe('Message 2');
    await user.keyboard('{ContextMenu}');
    expect(focused()).toBe('Reply 2');
  });
});
