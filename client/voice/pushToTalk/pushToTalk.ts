// The push-to-talk service wired to the settings store, the host bridge and the voice session.
import {
  isInsideHost,
  onGlobalShortcut,
  registerGlobalShortcuts,
  unregisterGlobalShortcuts,
} from '../../foundation/host';
import { useSettingsStore } from '../../foundation/settings/settingsStore';
import { applyPushToTalkPressed } from '../voiceActions';
import { createPushToTalkService } from './pushToTalkService';

export const { startPushToTalkService, syncPushToTalkRegistration, resetPushToTalkShortcut } = createPushToTalkService({
  settings: useSettingsStore,
  insideHost: isInsideHost,
  register: (shortcut) => registerGlobalShortcuts([shortcut]),
  unregister: (shortcut) => unregisterGlobalShortcuts([shortcut]),
  listen: onGlobalShortcut,
  applyPushToTalkPressed: (pressed) => void applyPushToTalkPressed(pressed),
  window,
});
