// Registration against a fake host: what is registered, which status follows, and where the key
// state goes.
import { beforeEach, describe, expect, it } from 'vitest';
import { createSettingsStore } from '../../foundation/settings/settingsStore';
import { createPushToTalkService, type ShortcutState } from './pushToTalkService';

function harness(options: { insideHost?: boolean; refuse?: (shortcut: string) => boolean } = {}) {
  const settings = createSettingsStore();
  const calls: string[] = [];
  const pressed: boolean[] = [];
  let emit: (shortcut: string, state: ShortcutState) => void = () => undefined;
  const target = new EventTarget();
  const service = createPushToTalkService({
    settings,
    insideHost: () => options.insideHost ?? true,
    register: async (shortcut) => {
      calls.push(`register ${shortcut}`);
      if (options.refuse?.(shortcut)) throw new Error('Shortcut could not be registered');
    },
    unregister: async (shortcut) => {
      calls.push(`unregister ${shortcut}`);
    },
    listen: async (handler) => {
      emit = handler;
      return () => (emit = () => undefined);
    },
    applyPushToTalkPressed: (value) => pressed.push(value),
    window: target as unknown as Window,
  });
  const status = () => [
    settings.getState().pushToTalkRegistrationStatus,
    settings.getState().pushToTalkRegistrationError,
  ];
  // Lets the passes the settings changes started run to their end.
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    settings,
    service,
    calls,
    pressed,
    status,
    settle,
    target,
    emit: (s: string, st: ShortcutState) => emit(s, st),
  };
}

beforeEach(() => localStorage.clear());

describe('push-to-talk in the desktop host', () => {
  it('a fresh installation in push-to-talk mode registers the default and follows its presses', async () => {
    const h = harness();
    h.settings.getState().setVoiceActivationMode('push-to-talk');
    h.service.startPushToTalkService();
    await h.settle();
    expect(h.calls).toEqual(['register Alt+Shift+V']);
    expect(h.status()).toEqual(['registered', null]);
    h.emit('Alt+Shift+V', 'pressed');
    h.emit('Ctrl+K', 'pressed');
    h.emit('Alt+Shift+V', 'released');
    expect(h.pressed).toEqual([true, false]);
  });

  it.each([
    {
      name: 'a new shortcut replaces the old one, the old first',
      change: (h: ReturnType<typeof harness>) => h.settings.getState().setPushToTalkShortcut('CommandOrControl+K'),
      calls: ['register Alt+Shift+V', 'unregister Alt+Shift+V', 'register CommandOrControl+K'],
      status: ['registered', null],
    },
    {
      name: 'the same shortcut again registers nothing new',
      change: (h: ReturnType<typeof harness>) => h.settings.getState().setPushToTalkShortcut(' Alt+Shift+V '),
      calls: ['register Alt+Shift+V'],
      status: ['registered', null],
    },
    {
      name: 'a blank shortcut unregisters and asks for one',
      change: (h: ReturnType<typeof harness>) => h.settings.getState().setPushToTalkShortcut('   '),
      calls: ['register Alt+Shift+V', 'unregister Alt+Shift+V'],
      status: ['error', 'pushToTalk.shortcutRequired'],
    },
    {
      name: 'open mic unregisters',
      change: (h: ReturnType<typeof harness>) => h.settings.getState().setVoiceActivationMode('open-mic'),
      calls: ['register Alt+Shift+V', 'unregister Alt+Shift+V'],
      status: ['idle', null],
    },
    {
      name: 'a shortcut another application holds is refused, and nothing stays registered',
      change: (h: ReturnType<typeof harness>) => h.settings.getState().setPushToTalkShortcut('F9'),
      calls: ['register Alt+Shift+V', 'unregister Alt+Shift+V', 'register F9'],
      status: ['error', 'pushToTalk.registerFailed'],
    },
  ])('$name', async ({ change, calls, status }) => {
    const h = harness({ refuse: (shortcut) => shortcut === 'F9' });
    h.settings.getState().setVoiceActivationMode('push-to-talk');
    h.service.startPushToTalkService();
    await h.settle();
    change(h);
    await h.settle();
    expect(h.calls).toEqual(calls);
    expect(h.status()).toEqual(status);
  });

  it('changes during a pass run one more pass with the newest settings, never overlapping', async () => {
    const h = harness();
    h.settings.getState().setVoiceActivationMode('push-to-talk');
    h.service.startPushToTalkService();
    h.settings.getState().setPushToTalkShortcut('CommandOrControl+1');
    h.settings.getState().setPushToTalkShortcut('CommandOrControl+2');
    await h.settle();
    expect(h.calls.at(-1)).toBe('register CommandOrControl+2');
    expect(h.calls.filter((call) => call.startsWith('register')).length).toBeLessThanOrEqual(2);
  });

  it('signing out releases the held key, unregisters and goes idle; later events are ignored', async () => {
    const h = harness();
    h.settings.getState().setVoiceActivationMode('push-to-talk');
    const stop = h.service.startPushToTalkService();
    await h.settle();
    h.emit('Alt+Shift+V', 'pressed');
    stop();
    await h.settle();
    expect(h.pressed[0]).toBe(true);
    expect(h.pressed.slice(1).every((value) => value === false)).toBe(true);
    expect(h.calls).toEqual(['register Alt+Shift+V', 'unregister Alt+Shift+V']);
    expect(h.status()).toEqual(['idle', null]);
    const count = h.pressed.length;
    h.emit('Alt+Shift+V', 'pressed');
    expect(h.pressed).toHaveLength(count);
  });

  it('reset puts the default back and registers it', async () => {
    const h = harness();
    h.settings.getState().setVoiceActivationMode('push-to-talk');
    h.settings.getState().setPushToTalkShortcut('F8');
    h.service.startPushToTalkService();
    await h.settle();
    await h.service.resetPushToTalkShortcut();
    expect(h.settings.getState().pushToTalkShortcut).toBe('Alt+Shift+V');
    expect(h.calls).toEqual(['register F8', 'unregister F8', 'register Alt+Shift+V']);
  });
});

describe('push-to-talk in a plain browser', () => {
  const keyboard = (type: string, init: KeyboardEventInit) => new KeyboardEvent(type, init);

  it('says why global push-to-talk is unavailable, and the keys work while the page has the focus', () => {
    const h = harness({ insideHost: false });
    h.settings.getState().setVoiceActivationMode('push-to-talk');
    const stop = h.service.startPushToTalkService();
    expect(h.status()).toEqual(['unsupported', 'pushToTalk.desktopOnly']);
    h.target.dispatchEvent(keyboard('keydown', { key: 'V', altKey: true, shiftKey: true }));
    h.target.dispatchEvent(keyboard('keydown', { key: 'V', altKey: true, shiftKey: true, repeat: true }));
    // Letting go of the modifiers first still releases with the main key.
    h.target.dispatchEvent(keyboard('keyup', { key: 'v' }));
    h.target.dispatchEvent(keyboard('keydown', { key: 'V', altKey: true, shiftKey: true }));
    h.target.dispatchEvent(new Event('blur'));
    h.target.dispatchEvent(keyboard('keydown', { key: 'x' }));
    expect(h.pressed).toEqual([true, false, true, false]);
    expect(h.calls).toEqual([]);
    stop();
    expect(h.status()).toEqual(['idle', null]);
    h.target.dispatchEvent(keyboard('keydown', { key: 'V', altKey: true, shiftKey: true }));
    expect(h.pressed).toEqual([true, false, true, false]);
  });

  it('in open-mic mode the keys do nothing', () => {
    const h = harness({ insideHost: false });
    h.service.startPushToTalkService();
    h.target.dispatchEvent(keyboard('keydown', { key: 'V', altKey: true, shiftKey: true }));
    expect(h.pressed).toEqual([]);
  });
});
