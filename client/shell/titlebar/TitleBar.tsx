// The window's own title bar: product name, drag area and, inside the desktop host, the window controls.
import { useEffect, useRef, useState, type PointerEvent } from 'react';
import {
  closeWindow,
  isInsideHost,
  isWindowMaximized,
  minimizeWindow,
  onWindowResized,
  startWindowDrag,
  toggleMaximizeWindow,
} from '../../foundation/host';
import { OVERLAY_LIVE_ATTRIBUTE } from '../../ui/overlays/overlayLayer';
import './titleBar.css';

/** Pointer travel (either axis) that turns a press into a window drag. */
export const DRAG_THRESHOLD_PX = 4;

const LABEL_MINIMIZE = 'Küçült';
const LABEL_MAXIMIZE = 'Büyüt';
const LABEL_RESTORE = 'Eski boyuta getir';
const LABEL_CLOSE = 'Kapat';

function ignore(promise: Promise<unknown>): void {
  promise.catch(() => undefined);
}

export function TitleBar() {
  const inHost = isInsideHost();
  const [maximized, setMaximized] = useState(false);
  const press = useRef<{ x: number; y: number } | null>(null);

  useEffect(() => {
    if (!inHost) return;
    let disposed = false;
    let release: (() => void) | null = null;
    const refresh = () => {
      isWindowMaximized()
        .then((value) => !disposed && setMaximized(value))
        .catch(() => undefined);
    };
    refresh();
    onWindowResized(refresh)
      .then((unlisten) => {
        if (disposed) unlisten();
        else release = unlisten;
      })
      .catch(() => undefined);
    return () => {
      disposed = true;
      release?.();
    };
  }, [inHost]);

  const onPointerDown = (event: PointerEvent<HTMLElement>) => {
    if (!inHost || event.button !== 0) return;
    press.current = { x: event.clientX, y: event.clientY };
  };
  const onPointerMove = (event: PointerEvent<HTMLElement>) => {
    const start = press.current;
    if (!start || (event.buttons & 1) === 0) {
      press.current = null;
      return;
    }
    if (Math.abs(event.clientX - start.x) >= DRAG_THRESHOLD_PX || Math.abs(event.clientY - start.y) >= DRAG_THRESHOLD_PX) {
      press.current = null;
      ignore(startWindowDrag());
    }
  };
  const endPress = () => {
    press.current = null;
  };
  const onDoubleClick = () => {
    if (inHost) ignore(toggleMaximizeWindow());
  };
  const dragProps = { onPointerDown, onPointerMove, onPointerUp: endPress, onPointerLeave: endPress, onDoubleClick };

  return (
    // The window stays movable and closable while a dialog holds the page.
    <header className="title-bar" {...{ [OVERLAY_LIVE_ATTRIBUTE]: '' }}>
      <div className="title-bar__brand" {...dragProps}>
        <span className="title-bar__logo" aria-hidden="true" />
        <span className="title-bar__name">Murmika</span>
      </div>
      <div className="title-bar__drag" data-testid="title-bar-drag" {...dragProps} />
      {inHost && (
        <div className="title-bar__controls">
          <button type="button" className="title-bar__control" aria-label={LABEL_MINIMIZE} onClick={() => ignore(minimizeWindow())}>
            <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M1 5h8" /></svg>
          </button>
          <button
            type="button"
            className="title-bar__control"
            aria-label={maximized ? LABEL_RESTORE : LABEL_MAXIMIZE}
            onClick={() => ignore(toggleMaximizeWindow())}
          >
            <svg viewBox="0 0 10 10" aria-hidden="true">
              {maximized ? <path d="M2.5 3.5h4v4h-4zM3.5 3.5v-1h4v4h-1" /> : <path d="M1.5 1.5h7v7h-7z" />}
            </svg>
          </button>
          <button
            type="button"
            className="title-bar__control title-bar__control--close"
            aria-label={LABEL_CLOSE}
            onClick={() => ignore(closeWindow())}
          >
            <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M2 2l6 6M8 2l-6 6" /></svg>
          </button>
        </div>
      )}
    </header>
  );
}
