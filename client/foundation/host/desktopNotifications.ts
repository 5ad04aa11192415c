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

export interface NotificationActionEvent {
  /** "tap" for a click on the body, else the registered action id. */
  actionId: string;
  /** The `extra` given when the notification was shown. */
  extra: Record<string, unknown>;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** Hears clicks on desktop notifications. */
export function onNotificationAction(handler: (action: NotificationActionEvent) => void): Promise<Unlisten> {
  if (!isInsideHost()) return Promise.resolve(() => {});
  return shellListen(SHELL_EVENT.notificationAction, (payload) => {
    if (!isRecord(payload)) return;
    const notification = isRecord(payload.notification) ? payload.notification : {};
    const extra = isRecord(notification.extra) ? notification.extra : isRecord(payload.extra) ? payload.extra : {};
    handler({ actionId: typeof payload.actionId === 'string' ? payload.actionId : 'tap', extra });
  });
}
