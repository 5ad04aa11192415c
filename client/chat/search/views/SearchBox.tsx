// The channel header's search box; typing searches the channel on screen.
import { useEffect } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { searchPanelOpen } from '../searchRules';
import { useSearchStore } from '../searchStore';

export function SearchBox({ channelId }: { channelId: string }) {
  const { t } = useI18n();
  const text = useSearchStore((state) => (state.channelId === channelId ? state.text : ''));
  const open = useSearchStore((state) => state.channelId === channelId && searchPanelOpen(state.text, state.authorId));

  // Search state starts over whenever another channel comes on screen.
  useEffect(() => {
    useSearchStore.getState().showChannel(channelId);
  }, [channelId]);

  return (
    <div className="chat-header__search-wrap">
      <input
        type="search"
        className="chat-header__search"
        placeholder={t('chat.search.placeholder')}
        aria-label={t('chat.search.placeholder')}
        data-opens-panel="search"
        value={text}
        onChange={(event) => useSearchStore.getState().setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') useSearchStore.getState().clear();
        }}
      />
      {open && (
        <button type="button" className="chat-header__search-clear" aria-label={t('chat.search.clear')} title={t('chat.search.clear')} onClick={() => useSearchStore.getState().clear()}>
          ×
        </button>
      )}
    </div>
  );
}
