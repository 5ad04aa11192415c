import { describe, expect, it } from 'vitest';
import {
  captureShortcutFromKeyEvent,
  formatShortcutForDisplay,
  keyEventMatchesShortcut,
  type ShortcutKeyEvent,
} from './shortcutText';

const key = (value: string, modifiers: Partial<ShortcutKeyEvent> = {}): ShortcutKeyEvent => ({
  key: value,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...modifiers,
});

describe('capturing a shortcut from a key press', () => {
  it.each([
    { event: key(' '), shortcut: 'Space' },
    { event: key('v', { shiftKey: true }), shortcut: 'Shift+V' },
    { event: key('V', { altKey: true, shiftKey: true }), shortcut: 'Alt+Shift+V' },
    { event: key('k', { ctrlKey: true }), shortcut: 'CommandOrControl+K' },
    { event: key('k', { metaKey: true, shiftKey: true }), shortcut: 'CommandOrControl+Shift+K' },
    { event: key('7'), shortcut: '7' },
    { event: key('f12', { altKey: true }), shortcut: 'Alt+F12' },
    { event: key('ArrowUp', { ctrlKey: true }), shortcut: 'CommandOrControl+Up' },
    { event: key('PageDown'), shortcut: 'PageDown' },
    { event: key('Escape', { shiftKey: true }), shortcut: 'Shift+Escape' },
  ])('$shortcut', ({ event, shortcut }) => {
    expect(captureShortcutFromKeyEvent(event)).toEqual({ shortcut, error: null });
  });

  it.each([
    { name: 'Escape alone cancels', event: key('Escape'), error: 'pushToTalk.captureCancelled' },
    {
      name: 'a modifier alone needs a main key',
      event: key('Shift', { shiftKey: true }),
      error: 'pushToTalk.primaryKeyRequired',
    },
    {
      name: 'Control alone needs a main key',
      event: key('Control', { ctrlKey: true }),
      error: 'pushToTalk.primaryKeyRequired',
    },
    {
      name: 'a character changed by Option is refused',
      event: key('√', { altKey: true }),
      error: 'pushToTalk.unsupportedKey',
    },
    { name: 'an empty key is refused', event: key(''), error: 'pushToTalk.unsupportedKey' },
    { name: 'F100 is no function key', event: key('F100'), error: 'pushToTalk.unsupportedKey' },
    { name: 'CapsLock is refused', event: key('CapsLock'), error: 'pushToTalk.unsupportedKey' },
  ])('$name', ({ event, error }) => {
    expect(captureShortcutFromKeyEvent(event)).toEqual({ shortcut: null, error });
  });
});

describe('showing a shortcut', () => {
  it.each([
    { shortcut: 'Alt+Shift+V', platform: 'MacIntel', shown: 'Option + Shift + V' },
    { shortcut: 'CommandOrControl+K', platform: 'macOS', shown: 'Cmd + K' },
    { shortcut: 'CommandOrControl+Alt+K', platform: 'Linux x86_64', shown: 'Ctrl + Alt + K' },
    { shortcut: 'Space', platform: 'Win32', shown: 'Space' },
    { shortcut: '', platform: 'Linux', shown: 'none' },
  ])('$shortcut on $platform', ({ shortcut, platform, shown }) => {
    expect(formatShortcutForDisplay(shortcut, platform, 'none')).toBe(shown);
  });
});

it('a page key press matches a shortcut only with exactly its modifiers', () => {
  expect(keyEventMatchesShortcut(key('v', { altKey: true, shiftKey: true }), 'Alt+Shift+V')).toBe(true);
  expect(keyEventMatchesShortcut(key('v', { shiftKey: true }), 'Alt+Shift+V')).toBe(false);
  expect(keyEventMatchesShortcut(key('v', { altKey: true, shiftKey: true, ctrlKey: true }), 'Alt+Shift+V')).toBe(false);
});
