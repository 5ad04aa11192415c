// The one modal frame every dialog of the client uses: a backdrop that closes it on a press
// outside, the overlay layer (focus held inside, the page behind inert, Escape to close, focus
// given back on close) and the ARIA wiring of a modal dialog. While an action runs (`busy`) neither Escape nor the backdrop closes
// it, so a half-finished request is never hidden from the user.
import { useId, useRef, type ReactNode } from 'react';
import { useOverlay } from './overlayLayer';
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
  useOverlay(frame, { onClose, busy });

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
