export { useAuthStore, type AuthState } from './authStore';
export {
  DEFAULT_MIN_VALIDITY_SECONDS,
  REQUEST_MIN_VALIDITY_SECONDS,
  SHORT_MIN_VALIDITY_SECONDS,
  FORCED_REFRESH_MIN_VALIDITY_SECONDS,
  authorizedFetch,
  forceLogout,
  getAccessToken,
  refreshSession,
} from './tokens';
export { logout } from './logout';
export { currentUserId, VOICE_RESUME_KEY } from './tokenStorage';
export { tokenExpiry, expiresWithin } from './tokenExpiry';
export {
  registerLogoutReset,
  registerRealtimeControl,
  registerVoiceLeave,
  restartRealtime,
  stopRealtime,
  type RealtimeControl,
} from './sessionHooks';
