// Only one workspace dialog shows at a time: opening one closes the other. (Menus close by
// themselves on the press that opens a dialog.)
import type { StoreApi } from 'zustand';

export interface ClosableOverlay {
  isOpen(): boolean;
  close(): void;
  subscribe(listener: () => void): () => void;
}

/** Wraps a zustand store as an overlay; `isOpen` reads its state. */
export function overlayOf<S>(
  store: StoreApi<S>,
  isOpen: (state: S) => boolean,
  close: (state: S) => void,
): ClosableOverlay {
  return {
    isOpen: () => isOpen(store.getState()),
    close: () => close(store.getState()),
    subscribe: (listener) => store.subscribe(listener),
  };
}

/** Whenever one overlay opens, the others close. Returns the unsubscribe. */
export function keepOneOverlay(overlays: readonly ClosableOverlay[]): () => void {
  const wasOpen = overlays.map((overlay) => overlay.isOpen());
  const stops = overlays.map((overlay, index) =>
    overlay.subscribe(() => {
      const open = overlay.isOpen();
      const opened = open && !wasOpen[index];
      wasOpen[index] = open;
      if (!opened) return;
      overlays.forEach((other, otherIndex) => {
        if (otherIndex !== index && other.isOpen()) other.close();
      });
    }),
  );
  return () => stops.forEach((stop) => stop());
}
