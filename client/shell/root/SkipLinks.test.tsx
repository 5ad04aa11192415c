import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { SkipLinks } from './SkipLinks';

function Window({ composerLater = false }: { composerLater?: boolean }) {
  const [composer, setComposer] = useState(!composerLater);
  return (
    <>
      <SkipLinks />
      <button type="button">Minimise</button>
      <div data-skip-target="channels">
        <button type="button" tabIndex={-1}>
          # rules
        </button>
        <button type="button"># general</button>
      </div>
      <div role="log" aria-label="Messages" tabIndex={0} data-skip-target="messages" />
      {composer ? <textarea aria-label="Message #general" data-start-focus="" /> : <button onClick={() => setComposer(true)}>Load</button>}
    </>
  );
}

describe('skip links', () => {
  it('are the first Tab stops and lead to the messages and to the channel list', async () => {
    const user = userEvent.setup();
    render(<Window />);
    act(() => (document.activeElement as HTMLElement | null)?.blur());
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Skip to messages' }));
    await user.keyboard('{Enter}');
    expect(document.activeElement).toBe(screen.getByRole('log', { name: 'Messages' }));
    act(() => (document.activeElement as HTMLElement | null)?.blur());
    await user.tab();
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Skip to channels' }));
    await user.keyboard('{Enter}');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: '# general' }));
  });

  it('put focus in the composer when the workspace opens', async () => {
    render(<Window />);
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Message #general' }));
  });

  it('wait for a composer that appears after the workspace opened', async () => {
    render(<Window composerLater />);
    expect(document.activeElement).toBe(document.body);
    act(() => screen.getByRole('button', { name: 'Load' }).click());
    await act(async () => undefined);
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Message #general' }));
  });
});
