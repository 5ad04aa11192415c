// The one layer every dialog, popout, picker and menu of the client goes through. While an overlay
// is open, focus is inside it (Tab and Shift+Tab cycle through its controls), the page behind is
// inert, Escape closes the topmost overlay only, and when it closes focus goes back to the control
// that opened it, or to that control's nearest surviving neighbour when it has gone (a deleted
// message, a left server), never to the page body. Toasts and the window's title bar stay live
// above every overlay.
//
// Side panels that sit beside the page (pins, search results) are not modal: `usePanelEscape`
// gives them Escape and the same return of focus without trapping it.
import { createFocusTrap, type FocusTrap } from 'focus-trap';
import { isFocusable, tabbable, type CheckOptions } from 'tabbable';
import { useEffect, useRef, useState, type RefObject } from 'react';

/** Marks an element that stays reachable while an overlay is open (the toast stack, the title bar). */
export const OVERLAY_LIVE_ATTRIBUTE = 'data-overlay-live';

/**
 * How visibility is judged when looking for focusable controls. Browsers lay out, so "full" works;
 * the test environment has no layout and sets "none".
 */
export const overlayEnvironment: { displayCheck: NonNullable<CheckOptions['displayCheck']> } = { displayCheck: 'full' };

export interface OverlayOptions {
  onClose: () => void;
  /** While an action runs, Escape does not close the overlay. */
  busy?: boolean;
  /** The control to focus first; else a focused autofocus control, else the first control, else the frame. */
  initialFocus?: () => HTMLElement | null | undefined;
  /** Where focus goes on close when the opener is gone or was not focused (a right-click). */
  returnFocus?: () => HTMLElement | null | undefined;
}

interface Layer {
  frame: HTMLElement;
  latest: RefObject<OverlayOptions>;
  returnTarget: () => HTMLElement | null;
}

interface Origin {
  opener: HTMLElement | null;
  /** The return target of the overlay the opener sits in (a dialog opened from a menu item). */
  inherited: (() => HTMLElement | null) | null;
}

/** Open overlays, the most recently opened last. */
const layers: Layer[] = [];
const trapStack: FocusTrap[] = [];
/** How many open overlays made each element inert (an element may be behind several). */
const inertCounts = new Map<Element, number>();

export function openOverlayCount(): number {
  return layers.length;
}

export function useOverlay(frame: RefObject<HTMLElement | null>, options: OverlayOptions): void {
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });
  // Read while rendering, before an autofocus control inside the overlay takes focus.
  const [origin] = useState<Origin>(() => {
    const opener = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
    const holder = opener ? layers.find((layer) => layer.frame.contains(opener)) : undefined;
    return { opener, inherited: holder?.returnTarget ?? null };
  });

  useEffect(() => {
    const node = frame.current;
    if (!node) return;
    const { opener, inherited } = origin;
    const neighbours = opener ? neighboursOf(opener) : [];
    const target = () =>
      usable(opener) ?? usable(latest.current.returnFocus?.()) ?? inherited?.() ?? firstUsable(neighbours);
    const layer: Layer = { frame: node, latest, returnTarget: target };
    const released = isolate(node);
    layers.push(layer);
    if (layers.length === 1) window.addEventListener('keydown', onEscape);

    const trap = createFocusTrap(node, {
      trapStack,
      escapeDeactivates: false,
      allowOutsideClick: true,
      delayInitialFocus: false,
      delayReturnFocus: false,
      preventScroll: true,
      fallbackFocus: node,
      tabbableOptions: { displayCheck: overlayEnvironment.displayCheck },
      initialFocus: () => {
        const chosen = latest.current.initialFocus?.();
        if (chosen) return chosen;
        const active = document.activeElement;
        if (active instanceof HTMLElement && active !== node && node.contains(active)) return active;
        return undefined;
      },
      setReturnFocus: () => target() ?? false,
    });
    if (!node.hasAttribute('tabindex')) node.setAttribute('tabindex', '-1');
    trap.activate();

    return () => {
      layers.splice(layers.indexOf(layer), 1);
      if (layers.length === 0) window.removeEventListener('keydown', onEscape);
      released();
      trap.deactivate();
      // The opener may go away in a render after this one (the store answers later).
      window.setTimeout(() => {
        if (layers.length > 0 || !focusIsLost()) return;
        target()?.focus({ preventScroll: true });
      }, 0);
    };
  }, [frame, origin]);
}

/** Escape closes a side panel when focus is inside it or on its opener; focus goes back to the opener. */
export function usePanelEscape(
  panel: RefObject<HTMLElement | null>,
  onClose: () => void,
  opener: () => HTMLElement | null,
  /** False while the panel is shut (a folded column), so Escape is left to others. */
  open = true,
): void {
  const latest = useRef({ onClose, opener, open });
  useEffect(() => {
    latest.current = { onClose, opener, open };
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || layers.length > 0 || !latest.current.open) return;
      const node = panel.current;
      const target = latest.current.opener();
      const active = document.activeElement;
      if (!node || !(active instanceof Node) || !(node.contains(active) || target?.contains(active))) return;
      event.preventDefault();
      latest.current.onClose();
      if (node.contains(active)) target?.focus({ preventScroll: true });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [panel]);
}

function onEscape(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || event.defaultPrevented) return;
  const top = layers.at(-1);
  if (!top || top.latest.current.busy) return;
  event.preventDefault();
  event.stopPropagation();
  top.latest.current.onClose();
}

/** Makes everything but the overlay and the live regions inert; returns the undo. */
function isolate(node: HTMLElement): () => void {
  const keep = new Set<Element>([node, ...document.querySelectorAll(`[${OVERLAY_LIVE_ATTRIBUTE}]`)]);
  const path = new Set<Element>();
  for (const kept of keep) {
    for (let parent = kept.parentElement; parent && parent !== document.documentElement; parent = parent.parentElement) path.add(parent);
  }
  const marked: Element[] = [];
  for (const parent of path) {
    for (const child of parent.children) {
      if (path.has(child) || keep.has(child) || child instanceof HTMLScriptElement) continue;
      const count = inertCounts.get(child) ?? 0;
      if (count === 0 && child.hasAttribute('inert')) continue;
      inertCounts.set(child, count + 1);
      child.setAttribute('inert', '');
      marked.push(child);
    }
  }
  return () => {
    for (const child of marked) {
      const count = (inertCounts.get(child) ?? 1) - 1;
      if (count > 0) {
        inertCounts.set(child, count);
      } else {
        inertCounts.delete(child);
        child.removeAttribute('inert');
      }
    }
  };
}

/** The opener's siblings and its ancestors' siblings, nearest first, remembered at opening. */
function neighboursOf(opener: HTMLElement): Element[] {
  const found: Element[] = [];
  for (let at: Element | null = opener; at && at !== document.body; at = at.parentElement) {
    if (at.nextElementSibling) found.push(at.nextElementSibling);
    if (at.previousElementSibling) found.push(at.previousElementSibling);
    if (at.parentElement) found.push(at.parentElement);
  }
  return found;
}

function checks(): CheckOptions {
  return { displayCheck: overlayEnvironment.displayCheck };
}

function reachable(element: Element): boolean {
  return element.isConnected && !element.closest('[inert]');
}

function usable(element: HTMLElement | null | undefined): HTMLElement | null {
  return element && reachable(element) && isFocusable(element, checks()) ? element : null;
}

function firstUsable(neighbours: Element[]): HTMLElement | null {
  for (const neighbour of neighbours) {
    if (!reachable(neighbour)) continue;
    if (neighbour instanceof HTMLElement && neighbour !== document.body && neighbour.tabIndex >= 0 && isFocusable(neighbour, checks())) return neighbour;
    const inside = tabbable(neighbour, checks())[0];
    if (inside instanceof HTMLElement) return inside;
  }
  return null;
}

function focusIsLost(): boolean {
  const active = document.activeElement;
  return !active || active === document.body || !active.isConnected;
}
