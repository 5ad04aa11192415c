// The notification centre above the bell: the unread chip, "Mark as read" for everything, and the
// entries newest first. Opening an entry reads it and shows where it came from.
import { useEffect, useRef } from 'react';
import type { ClientNotification } from '../../../../account/records/notifications';
import { formatNumber, formatRelativeTime, useI18n } from '../../../../foundation/i18n';
import { useServerMentionLabels } from '../../../servers/serverMentionLabels';
import { useServerStore } from '../../../servers/serverStore';
import { useNotificationStore } from '../../notificationStore';
import { markAllRead, markOneRead, openEntry } from '../centerActions';
import { centerDeps } from '../centerDeps';
import { useNotificationCenterStore } from '../notificationCenterStore';
import { mentionServerId } from '../../mentionServer';
import { avatarInitial, context, headline, kindLabelKey, preview, type PlaceNames } from '../notificationEntry';
import { useOverlay } from '../../../../ui/overlays/overlayLayer';
import './notificationCenter.css';

function NotificationEntry({ notification, names }: { notification: ClientNotification; names: PlaceNames }) {
  const { t, language } = useI18n();
  const labels = useServerMentionLabels(mentionServerId(notification));
  const close = () => useNotificationCenterStore.getState().close();
  return (
    <li className={notification.isRead ? 'notification-entry' : 'notification-entry notification-entry--unread'}>
      <button
        type="button"
        className="notification-entry__open"
        data-testid={`notification-${notification.id}`}
        onClick={() => {
          close();
          void openEntry(notification, centerDeps);
        }}
      >
        {notification.actorAvatarUrl ? (
          <img className="notification-entry__avatar" src={notification.actorAvatarUrl} alt="" />
        ) : (
          <span className="notification-entry__avatar" aria-hidden="true">
            {avatarInitial(notification)}
          </span>
        )}
        <span className="notification-entry__text">
          <span className="notification-entry__meta">
            <span className="notification-entry__kind">{t(kindLabelKey(notification.type))}</span>
            <time dateTime={notification.createdAt}>{formatRelativeTime(notification.createdAt, language)}</time>
          </span>
          <strong className="notification-entry__headline">{headline(notification, t)}</strong>
          <span className="notification-entry__preview">{preview(notification, t, labels)}</span>
          <span className="notification-entry__context">{context(notification, names)}</span>
        </span>
        {!notification.isRead && <span className="notification-entry__dot" aria-hidden="true" />}
      </button>
      {!notification.isRead && (
        <button
          type="button"
          className="notification-entry__read"
          aria-label={t('notifications.center.markOneRead')}
          title={t('notifications.center.markOneRead')}
          onClick={() => markOneRead(notification, centerDeps)}
        >
          ✓
        </button>
      )}
    </li>
  );
}

export function NotificationCenterPanel() {
  const { t, language } = useI18n();
  const frame = useRef<HTMLDivElement>(null);
  const notifications = useNotificationStore((state) => state.notifications);
  const unreadCount = useNotificationStore((state) => state.unreadCount);
  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);
  const close = () => useNotificationCenterStore.getState().close();
  const names: PlaceNames = {
    serverName: (serverId) => servers.find((server) => server.id === serverId)?.name ?? null,
    channelName: (serverId, channelId) => channels[serverId]?.find((channel) => channel.id === channelId)?.name ?? null,
  };

  useOverlay(frame, { onClose: close, initialFocus: () => frame.current });
  useEffect(() => {
    const onPointer = (event: PointerEvent) => {
      const target = event.target;
      if (!(target instanceof Element) || frame.current?.contains(target)) return;
      // The bell toggles on its own click.
      if (target.closest('.notification-bell')) return;
      useNotificationCenterStore.getState().close();
    };
    document.addEventListener('pointerdown', onPointer, true);
    return () => document.removeEventListener('pointerdown', onPointer, true);
  }, []);

  return (
    <div ref={frame} className="notification-center" role="dialog" aria-modal="true" aria-label={t('notifications.center.aria')} tabIndex={-1}>
      <header className="notification-center__header">
        <div>
          <h2 className="notification-center__title">
            {t('notifications.center.title')}
            {unreadCount > 0 && (
              <span className="notification-center__chip">
                {t('notifications.center.unreadCount', { count: formatNumber(unreadCount, language) })}
              </span>
            )}
          </h2>
          <p className="notification-center__subtitle">
            {t(unreadCount > 0 ? 'notifications.center.subtitleUnread' : 'notifications.center.subtitleEmpty')}
          </p>
        </div>
        <div className="notification-center__tools">
          <button
            type="button"
            className="button button--secondary"
            disabled={notifications.length === 0 || unreadCount === 0}
            onClick={() => markAllRead(centerDeps)}
          >
            {t('notifications.center.markAllRead')}
          </button>
          <button type="button" className="notification-center__close" aria-label={t('notifications.center.closeAria')} onClick={close}>
            ×
          </button>
        </div>
      </header>
      {notifications.length === 0 ? (
        <div className="notification-center__empty">
          <strong>{t('notifications.center.emptyTitle')}</strong>
          <p>{t('notifications.center.emptyBody')}</p>
        </div>
      ) : (
        <ul className="notification-center__list">
          {notifications.map((notification) => (
            <NotificationEntry key={notification.id} notification={notification} names={names} />
          ))}
        </ul>
      )}
    </div>
  );
}
