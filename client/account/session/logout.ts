// The user's own sign-out (also the tray's "logout" and a platform-wide revocation).
import { useAuthStore } from './authStore';
import { revokeSessionOnService } from './sessionRevocation';
import { leaveActiveVoice, runLogoutResets, stopRealtime } from './sessionHooks';
import { clearStoredSession, storedRefreshToken } from './tokenStorage';

const PRESENCE_PREFERENCE_KEY = 'presencePreference';

export async function logout(): Promise<void> {
  const refreshToken = storedRefreshToken();
  await leaveActiveVoice();
  await stopRealtime();
  clearStoredSession();
  if (refreshToken) revokeSessionOnService(refreshToken);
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
