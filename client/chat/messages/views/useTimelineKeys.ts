// The timeline as one Tab stop. Up and Down move between messages (Home and End to the first and
// last one drawn), the focused message's own controls (author, links, reactions, its action bar)
// follow it in the Tab order, and every other message's controls are out of it, so a long history
// costs no Tab presses. Enter or the context-menu key on a message moves into its action bar,
// Left and Right move along the bar, and Escape goes back to the message.
//
// While focus is elsewhere, the newest message is the current one: its action bar is one Shift+Tab
// away from the composer.
import { useEffect, useRef, type KeyboardEvent, type RefObject } from 'react';

const ROW = 'article[data-testid^="message-"]';
const CONTROLS = 'a[href], button, input, textarea, select, [tabindex]';
/** A control taken out of the Tab order keeps its own tabindex here ("" when it had none). */
const SAVED = 'data-timeline-tabindex';

function rows(scroller: HTMLElement): HTMLElement[] {
  return Array.from(scroller.querySelectorAll<HTMLElement>(ROW));
}

function leave(control: HTMLElement): void {
  if (control.hasAttribute(SAVED)) return;
  control.setAttribute(SAVED, control.getAttribute('tabindex') ?? '');
  control.setAttribute('tabindex', '-1');
}

function restore(control: HTMLElement): void {
  const saved = control.getAttribute(SAVED);
  if (saved === null) return;
  control.removeAttribute(SAVED);
  if (saved === '') control.removeAttribute('tabindex');
  else control.setAttribute('tabindex', saved);
}

/** Only the current row's controls stay in the Tab order; rows themselves are reached by arrows. */
function arrange(scroller: HTMLElement, current: HTMLElement | null): void {
  const all = rows(scroller);
  const active = current && current.isConnected && scroller.contains(current) ? current : (all.at(-1) ?? null);
  for (const row of all) {
    if (!row.hasAttribute('tabindex')) row.setAttribute('tabindex', '-1');
    for (const control of row.querySelectorAll<HTMLElement>(CONTROLS)) {
      if (row === active) restore(control);
      else leave(control);
    }
  }
}

const inTextField = (target: EventTarget) =>
  target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));

export function useTimelineKeys(scroller: RefObject<HTMLElement | null>): (event: KeyboardEvent<HTMLElement>) => void {
  const current = useRef<HTMLElement | null>(null);

  useEffect(() => {
    const node = scroller.current;
    if (!node) return undefined;
    arrange(node, current.current);
    const observer = new MutationObserver(() => arrange(node, current.current));
    observer.observe(node, { childList: true, subtree: true });
    const onFocusIn = (event: FocusEvent) => {
      const row = event.target instanceof Element ? event.target.closest<HTMLElement>(ROW) : null;
      if (!row || row === current.current) return;
      current.current = row;
      arrange(node, row);
    };
    const onFocusOut = (event: FocusEvent) => {
      if (event.relatedTarget instanceof Node && node.contains(event.relatedTarget)) return;
      current.current = null;
      arrange(node, null);
    };
    node.addEventListener('focusin', onFocusIn);
    node.addEventListener('focusout', onFocusOut);
    return () => {
      observer.disconnect();
      node.removeEventListener('focusin', onFocusIn);
      node.removeEventListener('focusout', onFocusOut);
    };
  }, [scroller]);

  return (event) => {
    const node = scroller.current;
    if (!node || event.defaultPrevented || inTextField(event.target)) return;
    const target = event.target as HTMLElement;
    const toolbar = target.closest<HTMLElement>('[role="toolbar"]');
    const row = target.closest<HTMLElement>(ROW);

    if (toolbar && row) {
      const buttons = Array.from(toolbar.querySelectorAll<HTMLElement>('button:not(:disabled)'));
      const at = buttons.indexOf(target);
      const next = event.key === 'ArrowRight' ? at + 1 : event.key === 'ArrowLeft' ? at - 1 : null;
      if (next !== null && at >= 0) {
        event.preventDefault();
        buttons[(next + buttons.length) % buttons.length]?.focus();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        row.focus();
      }
      return;
    }

    const onRow = target === row || target === node;
    if (!onRow) return;
    if (row && (event.key === 'Enter' || event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10'))) {
      const first = row.querySelector<HTMLElement>('[role="toolbar"] button:not(:disabled)');
      if (!first) return;
      event.preventDefault();
      first.focus();
      return;
    }
    const all = rows(node);
    if (all.length === 0) return;
    const index = row ? all.indexOf(row) : all.length;
    const next =
      event.key === 'ArrowUp' ? Math.max(0, index - 1)
      : event.key === 'ArrowDown' ? (row ? Math.min(all.length - 1, index + 1) : all.length - 1)
      : event.key === 'Home' && row ? 0
      : event.key === 'End' && row ? all.length - 1
      : null;
    if (next === null) return;
    event.preventDefault();
    all[next]?.focus();
  };
}
