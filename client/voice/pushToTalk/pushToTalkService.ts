// Push-to-talk registration: while the user is signed in, the shortcut of the settings is kept
// registered with the desktop host's global-shortcut component, and its presses and releases
// reach the voice session. Registration passes never overlap: a settings change during a pass
// makes it run once more with the newest settings.
import type { PushToTalkRegistrationStatus, SettingsState } from '../../foundation/settings/settingsStore';
import { DEFAULT_PUSH_TO_TALK_SHORTCUT, keyEventMatchesShortcut, keyEventReleasesShortcut } from './shortcutText';

export type ShortcutState = 'pressed' | 'released';
type Unlisten = () => void;

export interface PushToTalkDeps {
  settings: {
    getState(): Pick<
      SettingsState,
      'voiceActivationMode' | 'pushToTalkShortcut' | 'setPushToTalkShortcut' | 'setPushToTalkRegistrationState'
    >;
    subscribe(listener: (state: SettingsState, previous: SettingsState) => void): Unlisten;
  };
  insideHost(): boolean;
  register(shortcut: string): Promise<void>;
  unregister(shortcut: string): Promise<void>;
  listen(handler: (shortcut: string, state: ShortcutState) => void): Promise<Unlisten>;
  applyPushToTalkPressed(pressed: boolean): void;
  /** The page's own keys, used only outside the host where no global shortcut exists. */
  window: Pick<Window, 'addEventListener' | 'removeEventListener'>;
}

export function createPushToTalkService(deps: PushToTalkDeps) {
  let registeredShortcut: string | null = null;
  let runningSync: Promise<void> | null = null;
  let again = false;
  // Whether the host service runs (signed in); a pass after the stop only unregisters.
  let serving = false;

  const setStatus = (status: PushToTalkRegistrationStatus, error: string | null = null) =>
    deps.settings.getState().setPushToTalkRegistrationState(status, error);

  const unregister = async () => {
    const shortcut = registeredShortcut;
    if (shortcut === null) return;
    registeredShortcut = null;
    try {
      await deps.unregister(shortcut);
    } catch {
      // The shortcut counts as unregistered either way.
    }
  };

  const iteration = async () => {
    again = false;
    const { voiceActivationMode, pushToTalkShortcut } = deps.settings.getState();
    const shortcut = pushToTalkShortcut.trim();
    if (!serving || voiceActivationMode !== 'push-to-talk') {
      await unregister();
      deps.applyPushToTalkPressed(false);
      setStatus('idle');
      return;
    }
    if (shortcut === '') {
      await unregister();
      deps.applyPushToTalkPressed(false);
      setStatus('error', 'pushToTalk.shortcutRequired');
      return;
    }
    if (shortcut === registeredShortcut) {
      setStatus('registered');
      return;
    }
    await unregister();
    try {
      await deps.register(shortcut);
      registeredShortcut = shortcut;
      setStatus('registered');
    } catch {
      registeredShortcut = null;
      deps.applyPushToTalkPressed(false);
      setStatus('error', 'pushToTalk.registerFailed');
    }
  };

  const syncPushToTalkRegistration = (): Promise<void> => {
    if (runningSync) {
      again = true;
      return runningSync;
    }
    runningSync = (async () => {
      try {
        do {
          await iteration();
        } while (again);
      } finally {
        runningSync = null;
      }
    })();
    return runningSync;
  };

  const resetPushToTalkShortcut = (): Promise<void> => {
    deps.settings.getState().setPushToTalkShortcut(DEFAULT_PUSH_TO_TALK_SHORTCUT);
    return syncPushToTalkRegistration();
  };

  /** A plain browser has no global shortcut: the keys work while the page has the focus. */
  const startInPage = (): (() => void) => {
    setStatus('unsupported', 'pushToTalk.desktopOnly');
    let held = false;
    const active = () => deps.settings.getState().voiceActivationMode === 'push-to-talk';
    const release = () => {
      if (!held) return;
      held = false;
      deps.applyPushToTalkPressed(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.repeat || held || !active()) return;
      if (!keyEventMatchesShortcut(event, deps.settings.getState().pushToTalkShortcut)) return;
      held = true;
      deps.applyPushToTalkPressed(true);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (held && keyEventReleasesShortcut(event, deps.settings.getState().pushToTalkShortcut)) release();
    };
    // A key released while another window has the focus never reaches the page.
    const onBlur = () => release();
    deps.window.addEventListener('keydown', onKeyDown);
    deps.window.addEventListener('keyup', onKeyUp);
    deps.window.addEventListener('blur', onBlur);
    return () => {
      deps.window.removeEventListener('keydown', onKeyDown);
      deps.window.removeEventListener('keyup', onKeyUp);
      deps.window.removeEventListener('blur', onBlur);
      release();
      setStatus('idle');
    };
  };

  const startInHost = (): (() => void) => {
    serving = true;
    let stopped = false;
    let unlisten: Unlisten | null = null;
    deps
      .listen((shortcut, state) => {
        if (stopped || registeredShortcut === null || shortcut !== registeredShortcut) return;
        deps.applyPushToTalkPressed(state === 'pressed');
      })
      .then(
        (release) => (stopped ? release() : (unlisten = release)),
        (error: unknown) => console.warn('[app] push-to-talk events unavailable', error),
      );
    const unsubscribe = deps.settings.subscribe((state, previous) => {
      if (
        state.voiceActivationMode !== previous.voiceActivationMode ||
        state.pushToTalkShortcut !== previous.pushToTalkShortcut
      ) {
        void syncPushToTalkRegistration();
      }
    });
    void syncPushToTalkRegistration();
    return () => {
      stopped = true;
      unsubscribe();
      unlisten?.();
      serving = false;
      // Runs after (or as one more iteration of) a running pass, so nothing is left registered.
      void syncPushToTalkRegistration();
      deps.applyPushToTalkPressed(false);
      setStatus('idle');
    };
  };

  /** Runs from sign-in to sign-out; returns the stop function. */
  const startPushToTalkService = (): (() => void) => (deps.insideHost() ? startInHost() : startInPage());

  return { startPushToTalkService, syncPushToTalkRegistration, resetPushToTalkShortcut };
}
