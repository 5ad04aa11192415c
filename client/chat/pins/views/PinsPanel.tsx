// The channel's pinned messages beside the timeline. Choosing one jumps to it in the window.
// Escape in the panel or the close button gives focus back to the pins button.
import { useRef } from 'react';
import { formattingLocale, useI18n } from '../../../foundation/i18n';
import { dateTimeFormatFor } from '../../../foundation/i18n/formatting';
import { useChannelMessageStore } from '../../messages/channelMessageStore';
import type { ChannelMessage } from '../../messages/messageRecords';
import { pinPreview } from '../../search/searchRules';
import { useServerMentionLabels } from '../../servers/serverMentionLabels';
import { usePinsPanelStore } from '../pinsPanelStore';
import { usePanelEscape } from '../../../ui/overlays/overlayLayer';
import '../../sidePanel/sidePanel.css';

const pinsToggle = () => document.querySelector<HTMLElement>('[data-opens-panel="pins"]');

const PIN_TIME: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

export function PinsPanel({ serverId, channelId }: { serverId: string; channelId: string }) {
  const { t, language } = useI18n();
  const { status, messages, error, channelId: shownFor } = usePinsPanelStore();
  const labels = useServerMentionLabels(serverId);
  const panel = useRef<HTMLElement>(null);
  usePanelEscape(panel, () => usePinsPanelStore.getState().close(), pinsToggle);
  if (labels === null || shownFor !== channelId) return null;
  const close = () => {
    usePinsPanelStore.getState().close();
    pinsToggle()?.focus();
  };
  const pinTime = (message: ChannelMessage) => {
    const value = message.pinnedAt ?? message.createdAt;
    const date = value ? new Date(value) : null;
    if (!date || Number.isNaN(date.getTime())) return t('notifications.time.justNow');
    return dateTimeFormatFor(formattingLocale(language), PIN_TIME).format(date);
  };
  const open = (message: ChannelMessage) => {
    useChannelMessageStore.getState().queueJumpTarget({ serverId, channelId, messageId: message.id, source: 'reply' });
    close();
  };

  return (
    <aside ref={panel} className="side-panel" aria-label={t('chat.pins.panelTitle')}>
      <header className="side-panel__header">
        <div>
          <p className="side-panel__kicker">{t('chat.pins.kicker')}</p>
          <h2 className="side-panel__title">{t('chat.pins.panelTitle')}</h2>
          <p className="side-panel__meta">
            {status === 'loading' ? t('common.loading') : t('chat.pins.count', { count: messages.length })}
          </p>
        </div>
        <button type="button" className="side-panel__close" aria-label={t('chat.pins.closeAria')} onClick={close}>
          ×
        </button>
      </header>
      <div className="side-panel__body">
        {status === 'loading' && <p className="side-panel__note">{t('chat.pins.loading')}</p>}
        {status === 'failed' && (
          <div className="side-panel__note" role="alert">
            <strong>{t('chat.pins.errorTitle')}</strong>
            <p>{error}</p>
          </div>
        )}
        {status === 'ready' && messages.length === 0 && <p className="side-panel__note">{t('chat.pins.empty')}</p>}
        {status === 'ready' && messages.length > 0 && (
          <ul className="side-panel__list">
            {messages.map((message) => (
              <li key={message.id}>
                <button type="button" className="side-panel__entry" onClick={() => open(message)}>
                  <span className="side-panel__entry-head">
                    <strong>{message.authorDisplayName}</strong>
                    <time>{pinTime(message)}</time>
                  </span>
                  <span className="side-panel__entry-text">{pinPreview(message, t, labels)}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </aside>
  );
}
