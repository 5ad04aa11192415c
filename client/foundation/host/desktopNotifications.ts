// Desktop notification operations through the host's shell. When to notify is the notification
// area's decision; this module only asks, shows and hears clicks.
import { SHELL_EVENT, SHELL_OPERATION } from './shellOperations';
import { isInsideHost, shellInvoke, shellListen, type Unlisten } from './shell';

export const NOTIFICATION_ACTION_TYPE = 'murmika-notification-actions';
export const OPEN_NOTIFICATION_ACTION = 'open-notification';

function pagePermission(): NotificationPermission | 'unsupported' {
  return typeof Notification === 'undefined' ? 'unsupported' : Notification.permission;
}

export async function ensureNotificationPermission(): Promise<boolean> {
  if (!isInsideHost()) return false;
  try {
    const page = pagePermission();
    if (page === 'granted') return true;
    if (page === 'default' || page === 'unsupported') {
      if ((await shellInvoke(SHELL_OPERATION.notificationIsPermissionGranted)) === true) return true;
    }
    return (await shellInvoke(SHELL_OPERATION.notificationRequestPermission)) === 'granted';
  } catch {
    return false;
  }
}

export interface DesktopNotification {
  title: string;
  body: string;
  extra?: Record<string, string>;
}

export async function showDesktopNotification(notification: DesktopNotification): Promise<void> {
  await shellInvoke(SHELL_OPERATION.notificationShow, {
    title: notification.title,
    body: notification.body,
    actionTypeId: NOTIFICATION_ACTION_TYPE,
    extra: notification.extra ?? {},
  });
}

export async function registerNotificationActionTypes(): Promise<void> {
  await shellInvoke(SHELL_OPERATION.notificationRegisterActionTypes, {
    types: [{ id: NOTIFICATION_ACTION_TYPE, actions: [{ id: OPEN_NOTIFICATION_ACTION, title: 'Open' }] }],
  });
}

/** Hears clicks on desktop notifications; the handler receives the notification's extra data. */
export function onNotificationAction(handler: (extra: Record<string, unknown>) => void): Promise<Unlisten> {
  if (!isInsideHost()) return Promise.resolve(() => {});
  return shellListen(SHELL_EVENT.notificationAction, (payload) => {
    if (typeof payload !== 'object' || payload === null) return;
    const extra = (payload as { extra?: unknown }).extra;
    handler(typeof extra === 'object' && extra !== null ? (extra as Record<string, unknown>) : {});
  });
}
