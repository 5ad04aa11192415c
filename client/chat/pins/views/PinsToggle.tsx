// The channel header's pin button: opens or closes the pins panel of the channel on screen.
import { useEffect } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { usePinsPanelStore } from '../pinsPanelStore';

export function PinsToggle({ channelId }: { channelId: string }) {
  const { t } = useI18n();
  const open = usePinsPanelStore((state) => state.channelId === channelId);
  // The panel belongs to its channel: switching channels closes it.
  useEffect(() => () => usePinsPanelStore.getState().close(), [channelId]);
  return (
    <button
      type="button"
      className="chat-header__tool"
      aria-label={t('chat.pins.title')}
      title={t('chat.pins.title')}
      aria-pressed={open}
      data-opens-panel="pins"
      onClick={() => usePinsPanelStore.getState().toggle(channelId)}
    >
      <svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">
        <path d="M9 3h6l-1 6 4 4H6l4-4-1-6Zm3 10v8" fill="none" stroke="currentColor" strokeWidth="1.7" strokeLinejoin="round" />
      </svg>
    </button>
  );
}
