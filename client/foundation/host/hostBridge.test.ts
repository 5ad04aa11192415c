import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ONLY_HTTP_LINKS_MESSAGE,
  POPUP_BLOCKED_MESSAGE,
  UPDATER_NOT_CONFIGURED_MESSAGE,
  checkForAppUpdate,
  openExternalUrl,
  saveAttachment,
  syncTrayMenuState,
} from './hostCommands';
import { currentDeepLinks, onTrayAction } from './hostEvents';
import { isAppInBackground, startBridge } from './windowState';

type Handler = (envelope: unknown) => void;

function installShell(answers: Record<string, unknown>) {
  const listeners = new Map<string, Handler>();
  const invoke = vi.fn(async (name: string) => {
    if (!(name in answers)) throw `command ${name} not found`;
    const answer = answers[name];
    if (answer instanceof Error) throw answer.message;
    return answer;
  });
  window.__MURMIKA_SHELL__ = {
    invoke,
    listen: vi.fn(async (event: string, handler: Handler) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    }),
  };
  window.__MURMIKA_HOST__ = true;
  return { invoke, emit: (event: string, payload: unknown) => listeners.get(event)?.({ event, id: 1, payload }) };
}

afterEach(() => {
  delete window.__MURMIKA_SHELL__;
  delete window.__MURMIKA_HOST__;
  vi.restoreAllMocks();
});

describe('without the host', () => {
  it('refuses links that are not http(s) before anything is contacted', async () => {
    const open = vi.spyOn(window, 'open');
    for (const url of ['ftp://files.example.org/a', 'javascript:alert(1)', 'not a url']) {
      await expect(openExternalUrl(url)).rejects.toThrow(ONLY_HTTP_LINKS_MESSAGE);
    }
    expect(open).not.toHaveBeenCalled();
  });

  it('reports a blocked window', async () => {
    vi.spyOn(window, 'open').mockReturnValue(null);
    await expect(openExternalUrl('https://example.org')).rejects.toThrow(POPUP_BLOCKED_MESSAGE);
  });

  it('saves through a download link and skips the tray and the updater', async () => {
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
    expect(await saveAttachment('https://files.example.org/a.png', 'a.png')).toEqual({
      saved: true,
      cancelled: false,
      path: null,
    });
    expect(click).toHaveBeenCalled();
    await expect(syncTrayMenuState(true, 'online')).resolves.toBeUndefined();
    await expect(checkForAppUpdate()).rejects.toThrow(UPDATER_NOT_CONFIGURED_MESSAGE);
    expect(await currentDeepLinks()).toEqual([]);
  });

  it('counts the page as in the background unless focused and visible', async () => {
    await startBridge();
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    window.dispatchEvent(new Event('blur'));
    expect(await isAppInBackground()).toBe(true);
    window.dispatchEvent(new Event('focus'));
    expect(await isAppInBackground()).toBe(false);
  });
});

describe('inside the host', () => {
  it('reports a cancelled save dialog as not saved', async () => {
    installShell({ download_attachment_to_path: null });
    expect(await saveAttachment('https://x/a', 'a')).toEqual({ saved: false, cancelled: true, path: null });
    installShell({ download_attachment_to_path: '/home/u/a' });
    expect(await saveAttachment('https://x/a', 'a')).toEqual({ saved: true, cancelled: false, path: '/home/u/a' });
  });

  it('passes host error texts on unchanged', async () => {
    installShell({ open_external_url: new Error('Bağlantı açılamadı.') });
    await expect(openExternalUrl('https://example.org')).rejects.toBe('Bağlantı açılamadı.');
  });

  it('treats a minimised window as background even when the document has focus', async () => {
    installShell({ 'window.isFocused': true, 'window.isVisible': true, 'window.isMinimized': true });
    window.dispatchEvent(new Event('focus'));
    expect(await isAppInBackground()).toBe(true);
  });

  it('counts failed window queries as unknown', async () => {
    installShell({});
    window.dispatchEvent(new Event('focus'));
    expect(await isAppInBackground()).toBe(false);
  });

  it('reads tray actions from event envelopes and ignores unknown ones', async () => {
    const shell = installShell({});
    const seen: unknown[] = [];
    await onTrayAction((action) => seen.push(action));
    shell.emit('murmika://tray-action', { kind: 'setPresence', presence: 'dnd' });
    shell.emit('murmika://tray-action', { kind: 'setPresence', presence: 'busy' });
    shell.emit('murmika://tray-action', { kind: 'dance' });
    shell.emit('murmika://tray-action', { kind: 'logout' });
    expect(seen).toEqual([{ kind: 'setPresence', presence: 'dnd' }, { kind: 'logout' }]);
  });
});
