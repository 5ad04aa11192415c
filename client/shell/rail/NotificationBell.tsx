// The bell at the start of the bottom rail: the unread count, and the notification centre it
// opens and closes.
import { NotificationCenterPanel } from '../../chat/notifications/center/views/NotificationCenterPanel';
import { useNotificationCenterStore } from '../../chat/notifications/center/notificationCenterStore';
import { badgeText } from './homeBadge';

/** The bell's label is a fixed text of the product, not a dictionary entry. */
const BELL_LABEL = 'Bildirimleri aç';

export function NotificationBell({ unreadCount }: { unreadCount: number }) {
  const badge = badgeText(unreadCount);
  const open = useNotificationCenterStore((state) => state.open);
  return (
    <>
      <button
        type="button"
        className="notification-bell"
        aria-label={BELL_LABEL}
        title={BELL_LABEL}
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => useNotificationCenterStore.getState().toggle()}
      >
        <svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">
          <path
            d="M12 3a6 6 0 0 0-6 6v3.6L4.4 15.4A1 1 0 0 0 5.3 17h13.4a1 1 0 0 0 .9-1.6L18 12.6V9a6 6 0 0 0-6-6Zm-2.5 15a2.5 2.5 0 0 0 5 0"
            fill={badge ? 'currentColor' : 'none'}
            stroke="currentColor"
            strokeWidth="1.6"
            strokeLinejoin="round"
          />
        </svg>
        {badge && <span className="rail-badge">{badge}</span>}
      </button>
      {open && <NotificationCenterPanel />}
    </>
  );
}
