// The user's own sign-out (also the tray's "logout" and a platform-wide revocation).
import { useAuthStore } from './authStore';
import { leaveActiveVoice, runLogoutResets, stopRealtime } from './sessionHooks';
import { clearStoredSession } from './tokenStorage';

const PRESENCE_PREFERENCE_KEY = 'presencePreference';

export async function logout(): Promise<void> {
  await leaveActiveVoice();
  await stopRealtime();
  clearStoredSession();
  runLogoutResets();
  // The presence store's reset removes it too; removing it here keeps sign-out complete even
  // before that store exists.
  try {
    localStorage.removeItem(PRESENCE_PREFERENCE_KEY);
  } catch {
    // Nothing stored.
  }
  useAuthStore.getState().clear();
}
