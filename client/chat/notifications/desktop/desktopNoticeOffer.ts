// Whether a new notification also goes to the desktop: only inside the desktop app, only while the
// app is not in front, and only with the system's permission (asked for the first time here).
// Each notification decides on fresh window state; a refusal or a host failure shows nothing, and
// the record stays in the centre either way.
import {
  ensureNotificationPermission,
  isAppInBackground,
  isInsideHost,
  showDesktopNotification,
  type DesktopNotification,
} from '../../../foundation/host';
import type { ClientNotification } from '../../../account/records/notifications';
import { serverMentionLabels } from '../../servers/serverMentionLabels';
import { mentionServerId } from '../mentionServer';
import { desktopNoticeContent } from './desktopNoticeContent';

export interface DesktopNoticeHost {
  isInsideHost(): boolean;
  isAppInBackground(): Promise<boolean>;
  ensureNotificationPermission(): Promise<boolean>;
  showDesktopNotification(notification: DesktopNotification): Promise<void>;
}

const realHost: DesktopNoticeHost = {
  isInsideHost,
  isAppInBackground,
  ensureNotificationPermission,
  showDesktopNotification,
};

/** Resolves true when the notification was handed to the system. Never rejects. */
export async function offerDesktopNotice(
  notification: ClientNotification,
  host: DesktopNoticeHost = realHost,
): Promise<boolean> {
  try {
    if (!host.isInsideHost()) return false;
    if (!(await host.isAppInBackground())) return false;
    if (!(await host.ensureNotificationPermission())) return false;
    const serverId = mentionServerId(notification);
    await host.showDesktopNotification(
      desktopNoticeContent(notification, serverId === null ? null : serverMentionLabels(serverId)),
    );
    return true;
  } catch {
    return false;
  }
}
