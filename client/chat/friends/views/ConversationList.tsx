// The friends workspace's left column: conversations, newest first, with search and kind filter.
import { useEffect, useMemo, useState } from 'react';
import { sortConversations } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { useI18n } from '../../../foundation/i18n';
import { useWorkspaceStore } from '../../../foundation/app/workspaceStore';
import { useConversationStore } from '../../conversations/conversationStore';
import { useNotificationStore } from '../../notifications/notificationStore';
import { useServerStore } from '../../servers/serverStore';
import { useVoiceStore } from '../../../voice/voiceStore';
import { conversationsWithActiveCall } from '../activeCalls';
import { sharedServerLabel, sharedServersOf } from '../contacts';
import { conversationTitle, filterConversations, lastMessagePreview, type ConversationFilter } from '../conversationTitles';
import './friends.css';

const FILTERS: ConversationFilter[] = ['all', 'direct', 'group'];

export function ConversationList() {
  const { t, language } = useI18n();
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const summaries = useConversationStore((state) => state.summaries);
  const selectedId = useWorkspaceStore((state) => state.selectedConversationId);
  const draft = useWorkspaceStore((state) => state.selectedDirectContact);
  const notifications = useNotificationStore((state) => state.notifications);
  const servers = useServerStore((state) => state.servers);
  const members = useServerStore((state) => state.members);
  const rosters = useVoiceStore((state) => state.conversationParticipants);
  const activeScope = useVoiceStore((state) => state.activeScope);
  const activeConversationId = useVoiceStore((state) => state.activeConversationId);
  const draftServers = draft ? sharedServerLabel(sharedServersOf(draft.userId, servers, members, language).map((server) => server.name)) : '';
  const [query, setQuery] = useState('');
  const [filter, setFilter] = useState<ConversationFilter>('all');

  const sorted = useMemo(() => sortConversations(Object.values(summaries)), [summaries]);
  const shown = useMemo(() => filterConversations(sorted, filter, query, currentUserId), [sorted, filter, query, currentUserId]);
  const activeCount = conversationsWithActiveCall(sorted, { conversationParticipants: rosters, activeScope, activeConversationId });

  // Without a draft contact the selection follows the list: the newest when none or a missing
  // one is selected, nothing when there are no conversations.
  useEffect(() => {
    const workspace = useWorkspaceStore.getState();
    if (draft) return;
    if (sorted.length === 0) {
      if (selectedId !== null) workspace.setSelectedConversationId(null);
      return;
    }
    if (!selectedId || !summaries[selectedId]) workspace.setSelectedConversationId(sorted[0].id);
  }, [sorted, summaries, selectedId, draft]);

  const unreadOf = (conversationId: string) =>
    notifications.filter((entry) => entry.conversationId === conversationId && !entry.isRead).length;

  return (
    <div className="conversation-list">
      <header className="friends-column__header">
        <p className="friends-column__kicker">{t('social.inbox.kicker')}</p>
        <h2 className="friends-column__title">{t('social.inbox.title')}</h2>
        <p className="friends-column__subtitle">
          {sorted.length === 0
            ? t('social.inbox.emptySubtitle')
            : t('social.inbox.subtitle', { count: sorted.length, activeCount })}
        </p>
      </header>
      <input
        className="friends-search"
        type="search"
        value={query}
        placeholder={t('social.inbox.searchPlaceholder')}
        aria-label={t('social.inbox.searchAria')}
        onChange={(event) => setQuery(event.target.value)}
      />
      <div className="conversation-list__filters" role="group">
        {FILTERS.map((entry) => (
          <button
            key={entry}
            type="button"
            className="chip-button"
            aria-pressed={filter === entry}
            onClick={() => setFilter(entry)}
          >
            {t(`social.inbox.filter.${entry}`)}
          </button>
        ))}
      </div>
      {draft && (
        <button type="button" className="conversation-row conversation-row--selected" aria-current="true">
          <span className="conversation-row__title">{draft.displayName}</span>
          <span className="conversation-row__meta">{t('social.inbox.newDirectMessage')}</span>
          <span className="conversation-row__preview">{draftServers}</span>
        </button>
      )}
      {shown.length === 0 && !draft && (
        <div className="friends-empty">
          <p className="friends-empty__title">
            {sorted.length === 0 ? t('social.inbox.noConversationsTitle') : t('social.inbox.noResultsTitle')}
          </p>
          <p>{sorted.length === 0 ? t('social.inbox.noConversationsBody') : t('social.inbox.noResultsBody')}</p>
        </div>
      )}
      <ul className="conversation-list__rows" aria-label={t('social.inbox.title')} data-skip-target="channels">
        {shown.map((summary) => {
          const title = conversationTitle(summary, currentUserId);
          const unread = unreadOf(summary.id);
          const selected = !draft && summary.id === selectedId;
          return (
            <li key={summary.id}>
              <button
                type="button"
                className={`conversation-row${selected ? ' conversation-row--selected' : ''}`}
                aria-current={selected || undefined}
                onClick={() => useWorkspaceStore.getState().setSelectedConversationId(summary.id)}
              >
                <span className="conversation-row__badge" aria-hidden="true">
                  {summary.type === 'group' ? 'GR' : title.charAt(0).toUpperCase()}
                </span>
                <span className="conversation-row__title">{title}</span>
                <span className="conversation-row__meta">
                  {summary.type === 'group' ? t('social.inbox.groupLabel') : t('social.inbox.directLabel')}
                </span>
                {unread > 0 && <span className="conversation-row__unread">{unread}</span>}
                <span className="conversation-row__preview">{lastMessagePreview(summary) ?? t('social.inbox.noMessages')}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
