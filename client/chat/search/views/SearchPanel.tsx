// Search results beside the timeline, with the author filter and paging. Choosing a result jumps
// to it in the message window and highlights it. Escape in the panel or the close button gives
// focus back to the search box.
import { useRef } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { useChannelMessageStore } from '../../messages/channelMessageStore';
import { headerTime } from '../../messages/timeline/messageTimes';
import { mentionText } from '../../messages/mentionText';
import { useServerMentionLabels } from '../../servers/serverMentionLabels';
import { memberLabel } from '../../servers/serverRecords';
import { useServerStore } from '../../servers/serverStore';
import { searchableQuery, searchPanelOpen } from '../searchRules';
import { useSearchStore } from '../searchStore';
import { usePanelEscape } from '../../../ui/overlays/overlayLayer';
import '../../sidePanel/sidePanel.css';

const searchField = () => document.querySelector<HTMLElement>('[data-opens-panel="search"]');

const NO_MEMBERS: never[] = [];

export function SearchPanel({ serverId, channelId }: { serverId: string; channelId: string }) {
  const { t, language } = useI18n();
  const search = useSearchStore();
  const members = useServerStore((state) => state.members[serverId] ?? NO_MEMBERS);
  const labels = useServerMentionLabels(serverId);
  const panel = useRef<HTMLElement>(null);
  usePanelEscape(panel, () => useSearchStore.getState().clear(), searchField);
  if (search.channelId !== channelId || !searchPanelOpen(search.text, search.authorId)) return null;
  const short = searchableQuery(search.text) === null;
  const close = () => {
    useSearchStore.getState().clear();
    searchField()?.focus();
  };

  return (
    <aside ref={panel} className="side-panel" aria-label={t('chat.search.panelTitle')}>
      <header className="side-panel__header">
        <div>
          <p className="side-panel__kicker">{t('chat.search.kicker')}</p>
          <h2 className="side-panel__title">{t('chat.search.panelTitle')}</h2>
          <p className="side-panel__meta">
            {short ? t('chat.search.minChars') : t('chat.search.resultsCount', { count: search.entries.length })}
          </p>
        </div>
        <button type="button" className="side-panel__close" aria-label={t('chat.search.closeAria')} onClick={close}>
          ×
        </button>
      </header>
      <label className="side-panel__filter">
        <span>{t('chat.search.authorFilter')}</span>
        <select value={search.authorId ?? ''} onChange={(event) => useSearchStore.getState().setAuthor(event.target.value || null)}>
          <option value="">{t('chat.search.allUsers')}</option>
          {members.map((member) => (
            <option key={member.userId} value={member.userId}>
              {memberLabel(member)}
            </option>
          ))}
        </select>
      </label>
      <div className="side-panel__body">
        {short && <p className="side-panel__note">{t('chat.search.ready')}</p>}
        {!short && search.status === 'loading' && <p className="side-panel__note">{t('chat.search.loading')}</p>}
        {!short && search.status === 'failed' && (
          <div className="side-panel__note" role="alert">
            <strong>{t('chat.search.errorTitle')}</strong>
            <p>{search.error}</p>
          </div>
        )}
        {!short && search.status === 'ready' && search.entries.length === 0 && (
          <p className="side-panel__note">{t('chat.search.empty')}</p>
        )}
        {!short && search.status === 'ready' && search.entries.length > 0 && (
          <ul className="side-panel__list">
            {search.entries.map(({ message, excerpt }) => (
              <li key={message.id}>
                <button
                  type="button"
                  className="side-panel__entry"
                  onClick={() => {
                    useChannelMessageStore.getState().queueJumpTarget({ serverId, channelId, messageId: message.id, source: 'reply' });
                    close();
                  }}
                >
                  <span className="side-panel__entry-head">
                    <strong>{message.authorDisplayName}</strong>
                    <time dateTime={message.createdAt}>{headerTime(message.createdAt, language, 'channel')}</time>
                  </span>
                  <span className="side-panel__entry-text">{mentionText(excerpt, labels)}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
        {!short && search.status === 'ready' && search.nextCursor !== null && (
          <button type="button" className="button button--secondary side-panel__more" disabled={search.loadingMore} onClick={() => void useSearchStore.getState().loadMore()}>
            {t('chat.search.loadMore')}
          </button>
        )}
        {search.moreError && <p className="side-panel__note" role="alert">{search.moreError}</p>}
      </div>
    </aside>
  );
}
