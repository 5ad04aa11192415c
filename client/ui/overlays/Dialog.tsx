// The one modal frame every dialog of the client uses: a backdrop that closes it on a press
// outside, Escape to close, focus moved inside on open and given back on close, and the ARIA
// wiring of a modal dialog. While an action runs (`busy`) neither Escape nor the backdrop closes
// it, so a half-finished request is never hidden from the user.
import { useEffect, useId, useRef, type ReactNode } from 'react';
import './dialog.css';

export interface DialogProps {
  title: ReactNode;
  kicker?: ReactNode;
  description?: ReactNode;
  onClose: () => void;
  busy?: boolean;
  /** Wider frame for editors with lists (settings, role editor). */
  size?: 'normal' | 'wide';
  className?: string;
  children?: ReactNode;
  /** Buttons at the bottom right. */
  actions?: ReactNode;
  /** A failure of the dialog's action, announced and shown above the buttons. */
  error?: string | null;
}

export function Dialog({ title, kicker, description, onClose, busy = false, size = 'normal', className, children, actions, error }: DialogProps) {
  const titleId = useId();
  const descriptionId = useId();
  const frame = useRef<HTMLDivElement>(null);
  useDismissOnEscape(onClose, busy);
  useFocusInside(frame);

  const classes = ['dialog', size === 'wide' ? 'dialog--wide' : '', className ?? ''].filter(Boolean).join(' ');
  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !busy) onClose();
      }}
    >
      <div
        ref={frame}
        className={classes}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={description ? descriptionId : undefined}
        aria-busy={busy || undefined}
        tabIndex={-1}
      >
        {kicker && <p className="dialog__kicker">{kicker}</p>}
        <h2 id={titleId} className="dialog__title">
          {title}
        </h2>
        {description && (
          <p id={descriptionId} className="dialog__body">
            {description}
          </p>
        )}
        {children}
        {error && (
          <p className="dialog__error" role="alert">
            {error}
          </p>
        )}
        {actions && <div className="dialog__actions">{actions}</div>}
      </div>
    </div>
  );
}

function useDismissOnEscape(onClose: () => void, busy: boolean): void {
  const latest = useRef({ onClose, busy });
  useEffect(() => {
    latest.current = { onClose, busy };
  });
  useEffect(() => {
    const token = {};
    openDialogs.push(token);
    const onKey = (event: KeyboardEvent) => {
      // A confirmation opened over another dialog takes Escape alone; the one below stays open.
      if (event.key !== 'Escape' || openDialogs.at(-1) !== token || latest.current.busy) return;
      event.stopPropagation();
      latest.current.onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      openDialogs.splice(openDialogs.indexOf(token), 1);
    };
  }, []);
}

/** Open dialogs, the most recently opened last. */
const openDialogs: object[] = [];

function useFocusInside(frame: React.RefObject<HTMLDivElement | null>): void {
  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const node = frame.current;
    if (node && !node.contains(document.activeElement)) {
      const first = node.querySelector<HTMLElement>('[autofocus], input, textarea, select, button:not([disabled])');
      (first ?? node).focus();
    }
    return () => previous?.focus();
  }, [frame]);
}
