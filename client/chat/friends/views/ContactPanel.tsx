// The friends workspace's right column: create a group, the safety notes, the user search with
// relationship actions, the incoming and outgoing requests, and the selected person.
import { useEffect, useState } from 'react';
import type { PresenceStatus, UserSearchResult } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { useI18n } from '../../../foundation/i18n';
import { useWorkspaceStore } from '../../../foundation/app/workspaceStore';
import { useConversationStore } from '../../conversations/conversationStore';
import {
  acceptFriendRequest,
  blockUser,
  cancelFriendRequest,
  MIN_SEARCH_LENGTH,
  openDirectConversation,
  rejectFriendRequest,
  removeFriend,
  runSearch,
  SEARCH_DELAY_MS,
  sendFriendRequest,
} from '../friendsOperations';
import { useServerStore } from '../../servers/serverStore';
import { openProfile } from '../../profile/profileDialogStore';
import { contactStatus, sharedServersOf, sortContacts } from '../contacts';
import { useFriendsStore } from '../friendsStore';
import { BusyButton } from './BusyButton';
import { GroupPickerDialog } from './GroupPickerDialog';
import { RequestButtons } from './RequestButtons';
import './friends.css';

/** One action per person at a time; the running one shows its busy text. */
function useBusy() {
  const [busy, setBusy] = useState<Record<string, string>>({});
  const run = async (target: string, action: string, work: () => Promise<unknown>) => {
    if (busy[target]) return;
    setBusy((current) => ({ ...current, [target]: action }));
    try {
      await work();
    } finally {
      setBusy((current) => {
        const next = { ...current };
        delete next[target];
        return next;
      });
    }
  };
  return { busy, run };
}

export function ContactPanel() {
  const { t } = useI18n();
  const [picking, setPicking] = useState(false);
  return (
    <div className="contact-panel">
      <header className="friends-column__header">
        <p className="friends-column__kicker">{t('social.panel.toolsKicker')}</p>
        <h2 className="friends-column__title">{t('social.panel.toolsTitle')}</h2>
        <p className="friends-column__subtitle">{t('social.panel.toolsSubtitle')}</p>
      </header>
      <button type="button" className="button" onClick={() => setPicking(true)}>
        {t('social.actions.createGroup')}
      </button>
      <ul className="contact-panel__notes">
        <li>
          <strong>{t('social.conversationPanel.safetyPrivacyLabel')}</strong>{' '}
          {t('social.conversationPanel.safetyPrivacyBody')}
        </li>
        <li>
          <strong>{t('social.conversationPanel.safetyModerationLabel')}</strong>{' '}
          {t('social.conversationPanel.safetyModerationBody')}
        </li>
      </ul>
      <UserSearch />
      <Requests />
      <FriendsList />
      <SelectedPerson />
      {picking && <GroupPickerDialog mode={{ kind: 'create' }} onClose={() => setPicking(false)} />}
    </div>
  );
}

function StatusDot({ status }: { status: PresenceStatus }) {
  return <span className={`status-dot status-dot--${status}`} aria-hidden="true" />;
}

function UserSearch() {
  const { t } = useI18n();
  const query = useFriendsStore((state) => state.searchQuery);
  const results = useFriendsStore((state) => state.searchResults);
  const loading = useFriendsStore((state) => state.searchLoading);
  const { busy, run } = useBusy();

  useEffect(() => {
    const timer = window.setTimeout(() => void runSearch(query), SEARCH_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [query]);

  const tooShort = query.trim().length < MIN_SEARCH_LENGTH;
  const actions = (result: UserSearchResult) => {
    const running = busy[result.userId];
    switch (result.relationshipState) {
      case 'friends':
        return (
          <button type="button" className="button button--small" onClick={() => openDirectConversation(result)}>
            {t('social.actions.startMessage')}
          </button>
        );
      case 'blocked':
        return <span className="chip">{t('social.state.blocked')}</span>;
      case 'incoming':
        return (
          <RequestButtons
            running={running}
            onAccept={() =>
              void run(result.userId, 'accept', () => acceptFriendRequest(result.friendshipId ?? '', result.userId))
            }
            onReject={() => void run(result.userId, 'reject', () => rejectFriendRequest(result.friendshipId ?? ''))}
          />
        );
      case 'outgoing':
        return (
          <BusyButton
            running={running}
            busy={Boolean(running)}
            variant="secondary"
            label={t('social.actions.cancel')}
            busyLabel={t('social.actions.cancelling')}
            onClick={() => void run(result.userId, 'cancel', () => cancelFriendRequest(result.friendshipId ?? ''))}
          />
        );
      default:
        return (
          <BusyButton
            running={running}
            busy={Boolean(running)}
            label={t('social.actions.sendRequest')}
            busyLabel={t('social.actions.sendingRequest')}
            onClick={() => void run(result.userId, 'send', () => sendFriendRequest(result.userId))}
          />
        );
    }
  };

  return (
    <section className="contact-panel__section" aria-label={t('social.panel.addFriendTitle')}>
      <p className="friends-column__kicker">{t('social.panel.findUserKicker')}</p>
      <input
        className="friends-search"
        type="search"
        value={query}
        placeholder={t('social.search.placeholder')}
        aria-label={t('social.search.aria')}
        onChange={(event) => useFriendsStore.getState().setSearchQuery(event.target.value)}
      />
      {tooShort ? (
        <p className="friends-hint">{t('social.search.minChars')}</p>
      ) : loading ? (
        <p className="friends-hint">{t('social.search.loading')}</p>
      ) : results.length === 0 ? (
        <p className="friends-hint">{t('social.search.noResults')}</p>
      ) : (
        <ul className="person-list" aria-label={t('social.search.aria')}>
          {results.map((result) => (
            <li key={result.userId} className="person-row">
              <StatusDot status={result.status} />
              <button
                type="button"
                className="person-row__name person-row__profile"
                onClick={() => openProfile(result.userId)}
              >
                {result.displayName}
              </button>
              <span className="person-row__handle">@{result.username}</span>
              <span className="person-row__actions">{actions(result)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function Requests() {
  const { t } = useI18n();
  const incoming = useFriendsStore((state) => state.incomingRequests);
  const outgoing = useFriendsStore((state) => state.outgoingRequests);
  const { busy, run } = useBusy();
  return (
    <>
      <section className="contact-panel__section" aria-label={t('social.panel.incomingTitle')}>
        <p className="friends-column__kicker">
          {t('social.conversationPanel.incomingCount', { count: incoming.length })}
        </p>
        {incoming.length === 0 ? (
          <p className="friends-hint">{t('social.panel.incomingEmpty')}</p>
        ) : (
          <ul className="person-list">
            {incoming.map((request) => {
              const running = busy[request.friendshipId];
              return (
                <li key={request.friendshipId} className="person-row">
                  <StatusDot status={request.user.status} />
                  <span className="person-row__name">{request.user.displayName}</span>
                  <span className="person-row__actions">
                    <RequestButtons
                      running={running}
                      onAccept={() =>
                        void run(request.friendshipId, 'accept', () =>
                          acceptFriendRequest(request.friendshipId, request.user.userId),
                        )
                      }
                      onReject={() =>
                        void run(request.friendshipId, 'reject', () => rejectFriendRequest(request.friendshipId))
                      }
                    />
                  </span>
                </li>
              );
            })}
          </ul>
        )}
      </section>
      <section className="contact-panel__section" aria-label={t('social.panel.outgoingTitle')}>
        <p className="friends-column__kicker">
          {t('social.conversationPanel.outgoingCount', { count: outgoing.length })}
        </p>
        {outgoing.length === 0 ? (
          <p className="friends-hint">{t('social.panel.outgoingEmpty')}</p>
        ) : (
          <ul className="person-list">
            {outgoing.map((request) => (
              <li key={request.friendshipId} className="person-row">
                <StatusDot status={request.user.status} />
                <span className="person-row__name">{request.user.displayName}</span>
                <span className="chip">{t('social.state.pending')}</span>
                <BusyButton
                  running={busy[request.friendshipId]}
                  busy={Boolean(busy[request.friendshipId])}
                  variant="secondary"
                  label={t('social.actions.cancel')}
                  busyLabel={t('social.actions.cancelling')}
                  onClick={() =>
                    void run(request.friendshipId, 'cancel', () => cancelFriendRequest(request.friendshipId))
                  }
                />
              </li>
            ))}
          </ul>
        )}
      </section>
    </>
  );
}

/** The other person of the selected direct conversation or the draft contact. */
function SelectedPerson() {
  const { t } = useI18n();
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const selectedId = useWorkspaceStore((state) => state.selectedConversationId);
  const draft = useWorkspaceStore((state) => state.selectedDirectContact);
  const summary = useConversationStore((state) => (selectedId ? (state.summaries[selectedId] ?? null) : null));
  const friends = useFriendsStore((state) => state.friends);
  const blocked = useFriendsStore((state) => state.blockedUsers);
  const { busy, run } = useBusy();
  const person =
    draft ??
    (summary?.type === 'direct' ? summary.members.find((member) => member.userId !== currentUserId) : undefined);
  if (!person) return null;
  const isFriend = friends.some((friend) => friend.userId === person.userId);
  const isBlocked = blocked.some((entry) => entry.userId === person.userId);
  const running = busy[person.userId];
  return (
    <section className="contact-panel__section" aria-label={t('social.conversationPanel.selectedKicker')}>
      <p className="friends-column__kicker">{t('social.conversationPanel.selectedKicker')}</p>
      <p className="person-row__name">
        <button type="button" className="person-row__profile" onClick={() => openProfile(person.userId)}>
          {person.displayName}
        </button>
      </p>
      <p className="person-row__handle">@{person.username}</p>
      <SharedServers userId={person.userId} isFriend={isFriend} />
      <div className="person-row__actions">
        {isFriend && (
          <BusyButton
            running={running}
            busy={running === 'remove'}
            variant="secondary"
            label={t('social.actions.removeFriend')}
            busyLabel={t('social.actions.removingFriend')}
            onClick={() => void run(person.userId, 'remove', () => removeFriend(person.userId))}
          />
        )}
        {!isBlocked && (
          <BusyButton
            running={running}
            busy={running === 'block'}
            variant="danger"
            label={t('social.actions.block')}
            busyLabel={t('social.actions.blocking')}
            onClick={() => void run(person.userId, 'block', () => blockUser(person.userId, person.displayName))}
          />
        )}
      </div>
    </section>
  );
}

/** The friends, online first, each opening the direct conversation. */
function FriendsList() {
  const { t, language } = useI18n();
  const friends = useFriendsStore((state) => state.friends);
  const sorted = sortContacts(friends, language);
  return (
    <section className="contact-panel__section" aria-label={t('social.friendsCenter.kicker')}>
      <p className="friends-column__kicker">{t('social.friendsCenter.kicker')}</p>
      {sorted.length === 0 ? (
        <p className="friends-hint">{t('social.friendsCenter.emptyBody')}</p>
      ) : (
        <ul className="person-list">
          {sorted.map((friend) => (
            <li key={friend.userId} className="person-row">
              <StatusDot status={contactStatus(friend.status)} />
              <button
                type="button"
                className="person-row__name person-row__profile"
                onClick={() => openDirectConversation(friend)}
              >
                {friend.displayName}
              </button>
              <span className="person-row__handle">@{friend.username}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function SharedServers({ userId, isFriend }: { userId: string; isFriend: boolean }) {
  const { t, language } = useI18n();
  const servers = useServerStore((state) => state.servers);
  const members = useServerStore((state) => state.members);
  const shared = sharedServersOf(userId, servers, members, language);
  return (
    <div className="contact-panel__shared">
      <p className="friends-column__kicker">{t('social.conversationPanel.sharedServersTitle')}</p>
      {shared.length === 0 ? (
        <p className="friends-hint">
          {t(
            isFriend ? 'social.conversationPanel.noSharedServerFriend' : 'social.conversationPanel.noSharedServerUser',
          )}
        </p>
      ) : (
        <ul className="person-list">
          {shared.map((server) => (
            <li key={server.id} className="person-row">
              <span className="person-row__name">{server.name}</span>
              <span className="person-row__handle">
                {t('social.conversationPanel.sharedServerMembers', {
                  count: (members[server.id] ?? []).length || server.memberCount,
                })}
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
