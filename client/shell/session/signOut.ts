// The user's own sign-out from the workspace (the user panel's menu, the settings dialog): the
// settings dialog closes with the session it belonged to, and a second press while the first
// sign-out still leaves voice and stops the hub does not start another.
import { logout } from '../../account/session';
import { useSettingsDialogStore } from '../settings/settingsDialogStore';

let running: Promise<void> | null = null;

export function signOut(): Promise<void> {
  if (running) return running;
  useSettingsDialogStore.getState().close();
  running = logout().finally(() => {
    running = null;
  });
  return running;
}
