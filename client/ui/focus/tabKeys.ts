// Arrow keys in a tab list: the next or previous tab (wrapping), Home and End the first and last.
// The chosen tab is focused and shown at once (tabs whose pages are cheap to draw).

/** The tab a key moves to from `current` among `tabs`, or null when the key does not move. */
export function nextTab<T>(tabs: readonly T[], current: T, key: string, orientation: 'horizontal' | 'vertical' = 'horizontal'): T | null {
  const index = tabs.indexOf(current);
  if (index < 0 || tabs.length === 0) return null;
  const forward = orientation === 'horizontal' ? 'ArrowRight' : 'ArrowDown';
  const backward = orientation === 'horizontal' ? 'ArrowLeft' : 'ArrowUp';
  const target =
    key === forward ? (index + 1) % tabs.length
    : key === backward ? (index - 1 + tabs.length) % tabs.length
    : key === 'Home' ? 0
    : key === 'End' ? tabs.length - 1
    : null;
  return target === null ? null : (tabs[target] ?? null);
}

/**
 * A tab list's key handler: moves to the tab the key names, shows it and focuses its button (the
 * one whose `data-tab` is the tab's value).
 */
export function tabListKeys<T extends string>(tabs: readonly T[], current: T, show: (tab: T) => void, orientation: 'horizontal' | 'vertical' = 'horizontal') {
  return (event: React.KeyboardEvent<HTMLElement>) => {
    const target = nextTab(tabs, current, event.key, orientation);
    if (target === null) return;
    event.preventDefault();
    show(target);
    event.currentTarget.querySelector<HTMLElement>(`[data-tab="${target}"]`)?.focus();
  };
}
