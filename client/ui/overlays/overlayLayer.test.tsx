import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { ConfirmDialog } from './ConfirmDialog';
import { ContextMenu } from './ContextMenu';
import { Dialog } from './Dialog';
import { OVERLAY_LIVE_ATTRIBUTE, openOverlayCount, usePanelEscape } from './overlayLayer';

/** A page with controls around an opener; the opener shows the overlay under test. */
function Page({ overlay, removeOpenerOnClose = false }: { overlay: 'dialog' | 'nested' | 'menu'; removeOpenerOnClose?: boolean }) {
  const [open, setOpen] = useState(false);
  const [openerShown, setOpenerShown] = useState(true);
  const close = () => {
    setOpen(false);
    if (removeOpenerOnClose) setOpenerShown(false);
  };
  return (
    <>
      <button type="button">Before</button>
      <ul>
        {openerShown && (
          <li>
            <button type="button" onClick={() => setOpen(true)}>
              Open
            </button>
          </li>
        )}
        <li>
          <button type="button">Neighbour</button>
        </li>
      </ul>
      <div {...{ [OVERLAY_LIVE_ATTRIBUTE]: '' }}>
        <button type="button">Toast</button>
      </div>
      {open && overlay === 'dialog' && (
        <Dialog title="Settings" onClose={close} actions={<button type="button">Save</button>}>
          <input aria-label="Name" />
        </Dialog>
      )}
      {open && overlay === 'nested' && <NestedDialogs onClose={close} />}
      {open && overlay === 'menu' && (
        <ContextMenu
          label="Server"
          at={{ x: 1, y: 1 }}
          onClose={close}
          items={[
            { id: 'a', label: 'Settings', onSelect: () => undefined },
            { id: 'b', label: 'Leave', onSelect: () => undefined },
          ]}
        />
      )}
    </>
  );
}

function NestedDialogs({ onClose }: { onClose: () => void }) {
  const [confirming, setConfirming] = useState(false);
  return (
    <Dialog title="Outer" onClose={onClose}>
      <button type="button" onClick={() => setConfirming(true)}>
        Delete
      </button>
      {confirming && <ConfirmDialog title="Sure?" message="Really" confirmLabel="Yes" onConfirm={() => Promise.resolve()} onClose={() => setConfirming(false)} />}
    </Dialog>
  );
}

const active = () => document.activeElement;

describe('overlay layer', () => {
  it('moves focus in, cycles Tab and Shift+Tab inside for 40 presses and makes the page behind inert', async () => {
    const user = userEvent.setup();
    render(<Page overlay="dialog" />);
    await user.click(screen.getByRole('button', { name: 'Open' }));
    const dialog = screen.getByRole('dialog', { name: 'Settings' });
    expect(dialog.contains(active())).toBe(true);
    for (let press = 0; press < 40; press += 1) {
      await user.keyboard(press % 3 === 2 ? '{Shift>}{Tab}{/Shift}' : '{Tab}');
      expect(dialog.contains(active())).toBe(true);
    }
    expect(screen.getByRole('button', { name: 'Before', hidden: true }).closest('[inert]')).not.toBeNull();
    expect(screen.getByRole('button', { name: 'Toast' }).closest('[inert]')).toBeNull();
  });

  it.each([
    { overlay: 'dialog' as const, name: 'a dialog' },
    { overlay: 'menu' as const, name: 'a menu' },
  ])('Escape closes $name and gives focus back to the opener; nothing stays inert', async ({ overlay }) => {
    const user = userEvent.setup();
    render(<Page overlay={overlay} />);
    await user.click(screen.getByRole('button', { name: 'Open' }));
    expect(openOverlayCount()).toBe(1);
    await user.keyboard('{Escape}');
    expect(openOverlayCount()).toBe(0);
    expect(active()).toBe(screen.getByRole('button', { name: 'Open' }));
    expect(document.querySelector('[inert]')).toBeNull();
  });

  it('gives focus to a neighbour when the opener is gone', async () => {
    const user = userEvent.setup();
    render(<Page overlay="dialog" removeOpenerOnClose />);
    await user.click(screen.getByRole('button', { name: 'Open' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('button', { name: 'Open' })).toBeNull();
    expect(active()).toBe(screen.getByRole('button', { name: 'Neighbour' }));
  });

  it('Escape closes only the topmost of two dialogs, and focus returns to the control that opened each', async () => {
    const user = userEvent.setup();
    render(<Page overlay="nested" />);
    await user.click(screen.getByRole('button', { name: 'Open' }));
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    expect(active()).toBe(screen.getByRole('button', { name: 'Yes' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'Sure?' })).toBeNull();
    expect(active()).toBe(screen.getByRole('button', { name: 'Delete' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'Outer' })).toBeNull();
    expect(active()).toBe(screen.getByRole('button', { name: 'Open' }));
  });

  it('Escape does not close a dialog while its action runs', async () => {
    const user = userEvent.setup();
    let closed = 0;
    render(<Dialog title="Busy" busy onClose={() => (closed += 1)} />);
    await user.keyboard('{Escape}');
    expect(closed).toBe(0);
  });
});

function PanelPage() {
  const [open, setOpen] = useState(true);
  const panel = useRef<HTMLElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);
  usePanelEscape(panel, () => setOpen(false), () => toggle.current);
  return (
    <>
      <button type="button" ref={toggle}>
        Pins
      </button>
      <input aria-label="Composer" />
      {open && (
        <aside ref={panel} aria-label="Pinned">
          <button type="button">Jump</button>
        </aside>
      )}
    </>
  );
}

describe('side panels', () => {
  it('Escape inside the panel closes it and focuses its toggle; Escape elsewhere leaves it open', async () => {
    const user = userEvent.setup();
    render(<PanelPage />);
    act(() => screen.getByRole('textbox', { name: 'Composer' }).focus());
    await user.keyboard('{Escape}');
    expect(screen.getByRole('complementary', { name: 'Pinned' })).toBeTruthy();
    act(() => screen.getByRole('button', { name: 'Jump' }).focus());
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('complementary', { name: 'Pinned' })).toBeNull();
    expect(active()).toBe(screen.getByRole('button', { name: 'Pins' }));
  });
});
