// Push-to-talk shortcut texts: "CommandOrControl+Alt+Shift+KEY", modifiers first in that order,
// exactly one main key last. Captured from the key value (the character the event reports), so a
// combination whose modifiers change the character is refused rather than misregistered.
export const DEFAULT_PUSH_TO_TALK_SHORTCUT = 'Alt+Shift+V';

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta']);
const NAMED_KEYS: Record<string, string> = {
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Escape: 'Escape',
  Enter: 'Enter',
  Tab: 'Tab',
  Backspace: 'Backspace',
  Delete: 'Delete',
  Home: 'Home',
  End: 'End',
  PageUp: 'PageUp',
  PageDown: 'PageDown',
};

export type ShortcutKeyEvent = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

export interface CapturedShortcut {
  shortcut: string | null;
  /** A dictionary key naming why nothing was captured. */
  error: string | null;
}

function mainKey(key: string): string | null {
  if (key === ' ') return 'Space';
  const value = key.trim();
  if (/^[a-z]$/i.test(value)) return value.toUpperCase();
  if (/^[0-9]$/.test(value)) return value;
  if (/^f[0-9]{1,2}$/i.test(value)) return value.toUpperCase();
  return NAMED_KEYS[value] ?? null;
}

function modifiersOf(event: ShortcutKeyEvent): string[] {
  const modifiers: string[] = [];
  if (event.metaKey || event.ctrlKey) modifiers.push('CommandOrControl');
  if (event.altKey) modifiers.push('Alt');
  if (event.shiftKey) modifiers.push('Shift');
  return modifiers;
}

export function captureShortcutFromKeyEvent(event: ShortcutKeyEvent): CapturedShortcut {
  const anyModifier = event.metaKey || event.ctrlKey || event.altKey || event.shiftKey;
  if (!anyModifier && event.key === 'Escape') return { shortcut: null, error: 'pushToTalk.captureCancelled' };
  if (MODIFIER_KEYS.has(event.key)) return { shortcut: null, error: 'pushToTalk.primaryKeyRequired' };
  const key = mainKey(event.key ?? '');
  if (key === null) return { shortcut: null, error: 'pushToTalk.unsupportedKey' };
  return { shortcut: [...modifiersOf(event), key].join('+'), error: null };
}

/** Whether a key event is the press of this shortcut (same main key, exactly these modifiers). */
export function keyEventMatchesShortcut(event: ShortcutKeyEvent, shortcut: string): boolean {
  const captured = captureShortcutFromKeyEvent(event).shortcut;
  return captured !== null && captured === shortcut.trim();
}

/** Whether the key is the main key of the shortcut, whatever modifiers are held (for releases). */
export function keyEventReleasesShortcut(event: Pick<KeyboardEvent, 'key'>, shortcut: string): boolean {
  const parts = shortcut.trim().split('+');
  const key = mainKey(event.key ?? '');
  return key !== null && key === parts[parts.length - 1];
}

export function isMacPlatform(platform: string): boolean {
  return platform.toLowerCase().includes('mac');
}

/** The shortcut as the settings show it; `unassigned` is the text for an empty shortcut. */
export function formatShortcutForDisplay(shortcut: string, platform: string, unassigned: string): string {
  if (shortcut.trim() === '') return unassigned;
  const mac = isMacPlatform(platform);
  return shortcut
    .split('+')
    .map((part) => {
      if (part === 'CommandOrControl') return mac ? 'Cmd' : 'Ctrl';
      if (part === 'Alt' && mac) return 'Option';
      return part;
    })
    .join(' + ');
}
