// The signed-in session and the toast queue as hub events see them.
import { currentUserId, logout, useAuthStore } from '../../account/session';
import { useToastStore } from '../../ui/toasts/toastStore';
import type { AuthTarget, NoticeTarget } from '../events/hubEventTargets';

export function authTarget(): AuthTarget {
  return {
    currentUserId,
    updateUser: (partial) => useAuthStore.getState().updateUser(partial),
    logout,
  };
}

export function noticeTarget(): NoticeTarget {
  return {
    info: (message, actions) => void useToastStore.getState().info(message, actions),
    error: (message) => void useToastStore.getState().error(message),
  };
}
