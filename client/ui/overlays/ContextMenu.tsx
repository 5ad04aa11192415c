// A pop-up menu of actions, opened at the pointer (context menus) or below a button (header
// menus). It closes on any press outside it, on window resize or blur and on Escape; arrow keys,
// Home and End move between items and Enter/Space activate them.
import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { placeMenu, type MenuMargins, type MenuPoint } from './menuPlacement';
import { useOverlay } from './overlayLayer';
import './menu.css';

export interface MenuItem {
  /** Stable key; also used as the item's test id suffix. */
  id: string;
  label: ReactNode;
  onSelect: () => void;
  danger?: boolean;
  disabled?: boolean;
}

export interface ContextMenuProps {
  /** Accessible name of the menu. */
  label: string;
  at: MenuPoint;
  items: MenuItem[];
  onClose: () => void;
  margins?: MenuMargins;
  /** Where focus goes when the menu closes, when no focused control opened it (a right-click). */
  returnFocus?: () => HTMLElement | null | undefined;
}

const DEFAULT_MARGINS: MenuMargins = { fromRight: 212, fromBottom: 96 };

export function ContextMenu({ label, at, items, onClose, margins = DEFAULT_MARGINS, returnFocus }: ContextMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const position = placeMenu(at, { width: window.innerWidth, height: window.innerHeight }, margins);
  useCloseTriggers(menu, onClose, returnFocus);

  useLayoutEffect(() => {
    menu.current?.querySelector<HTMLElement>('[role="menuitem"]:not([disabled])')?.focus();
  }, []);

  const onKeyDown = (event: React.KeyboardEvent) => moveInMenu(event, menu.current);

  return (
    <div
      ref={menu}
      className="context-menu"
      role="menu"
      aria-label={label}
      style={{ left: position.x, top: position.y }}
      onKeyDown={onKeyDown}
    >
      {items.map((item) => (
        <button
          key={item.id}
          type="button"
          role="menuitem"
          className={item.danger ? 'context-menu__item context-menu__item--danger' : 'context-menu__item'}
          disabled={item.disabled}
          data-testid={`menu-item-${item.id}`}
          onClick={() => {
            onClose();
            item.onSelect();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}

/** Arrow keys, Home and End move between a menu's enabled items (plain, radio and checkbox items). */
export function moveInMenu(event: React.KeyboardEvent, menu: HTMLElement | null): void {
  const entries = Array.from(menu?.querySelectorAll<HTMLElement>('[role^="menuitem"]:not([disabled])') ?? []);
  if (entries.length === 0) return;
  const current = entries.indexOf(document.activeElement as HTMLElement);
  const next =
    event.key === 'ArrowDown' ? (current + 1) % entries.length
    : event.key === 'ArrowUp' ? (current - 1 + entries.length) % entries.length
    : event.key === 'Home' ? 0
    : event.key === 'End' ? entries.length - 1
    : -1;
  if (next < 0) return;
  event.preventDefault();
  entries[next]?.focus();
}

/** The overlay layer (focus, inertness, Escape) plus a menu's own ways out: a press elsewhere, resize, blur. */
export function useCloseTriggers(
  menu: React.RefObject<HTMLDivElement | null>,
  onClose: () => void,
  returnFocus?: () => HTMLElement | null | undefined,
): void {
  useOverlay(menu, { onClose, returnFocus });
  const latest = useRef(onClose);
  useEffect(() => {
    latest.current = onClose;
  });
  useEffect(() => {
    const close = () => latest.current();
    const onPress = (event: PointerEvent | MouseEvent) => {
      if (menu.current && event.target instanceof Node && menu.current.contains(event.target)) return;
      close();
    };
    // Registered after the opening press has finished, so that press does not close the menu.
    const timer = window.setTimeout(() => {
      window.addEventListener('mousedown', onPress, true);
      window.addEventListener('contextmenu', onPress, true);
    }, 0);
    window.addEventListener('resize', close);
    window.addEventListener('blur', close);
    return () => {
      window.clearTimeout(timer);
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('contextmenu', onPress, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('blur', close);
    };
  }, [menu]);
}
