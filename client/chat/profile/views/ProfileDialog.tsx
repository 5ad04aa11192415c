// The full profile of a person: hero tinted with their top coloured role in the server it was
// opened from, name (and server nickname), badges, actions by relationship, and the tabs User
// Info (server roles, private note), Servers and Friends (mutual ones for others).
import { useState } from 'react';
import type { ProfileSummary } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { compareText, formatDate, formatRelativeTime, useI18n } from '../../../foundation/i18n';
import { PRESENCE_LABEL_KEYS, normalisePresence } from '../../../realtime';
import { Dialog } from '../../../ui/overlays/Dialog';
import { useServerStore } from '../../servers/serverStore';
import type { Role, ServerMember } from '../../servers/serverRecords';
import { useFriendsStore } from '../../friends/friendsStore';
import { usePrivateNote } from '../../members/views/usePrivateNote';
import { NOTE_MAX_LENGTH } from '../../members/memberNotes';
import { useProfileDialogStore, type ProfileRequest } from '../profileDialogStore';
import { relationshipWith, type Relationship } from '../profileRelationship';
import { ProfileActions } from './ProfileActions';
import './profileDialog.css';
import { tabListKeys } from '../../../ui/focus/tabKeys';

const DEFAULT_TINT = '#5865f2';
const NO_ROLES: Role[] = [];
type ProfileTab = 'info' | 'servers' | 'friends';
const PROFILE_TABS: readonly ProfileTab[] = ['info', 'servers', 'friends'];

export function ProfileDialog() {
  const request = useProfileDialogStore((state) => state.request);
  const summary = useProfileDialogStore((state) => state.summary);
  if (!request) return null;
  return <OpenProfile key={request.userId} request={request} summary={summary} />;
}

function useServerMember(request: ProfileRequest): ServerMember | null {
  return useServerStore((state) => {
    if (!request.serverId) return null;
    return (
      (state.members[request.serverId] ?? []).find((member) => member.userId === request.userId) ??
      (state.memberDirectory[request.serverId] ?? []).find((member) => member.userId === request.userId) ??
      null
    );
  });
}

function useRelationship(userId: string, summary: ProfileSummary | null): Relationship {
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const friends = useFriendsStore((state) => state.friends);
  const incomingRequests = useFriendsStore((state) => state.incomingRequests);
  const outgoingRequests = useFriendsStore((state) => state.outgoingRequests);
  const blockedUsers = useFriendsStore((state) => state.blockedUsers);
  const blockedByUsers = useFriendsStore((state) => state.blockedByUsers);
  return relationshipWith(userId, currentUserId, { friends, incomingRequests, outgoingRequests, blockedUsers, blockedByUsers }, summary);
}

function OpenProfile({ request, summary }: { request: ProfileRequest; summary: ProfileSummary | null }) {
  const { t, language } = useI18n();
  const close = useProfileDialogStore((state) => state.close);
  const member = useServerMember(request);
  const roles = useServerStore((state) => (request.serverId ? (state.roles[request.serverId] ?? NO_ROLES) : NO_ROLES));
  const friend = useFriendsStore((state) => state.friends.find((entry) => entry.userId === request.userId) ?? null);
  const relationship = useRelationship(request.userId, summary);
  const [tab, setTab] = useState<ProfileTab>('info');
  const note = usePrivateNote(request.userId, 'profile.toast.noteSaveFailed');

  const memberRoles = member
    ? roles.filter((role) => !role.isSystemDefault && member.roleIds.includes(role.id)).sort((a, b) => b.position - a.position)
    : [];
  const tint = memberRoles.find((role) => role.colorHex)?.colorHex ?? DEFAULT_TINT;
  const displayName = summary?.displayName || member?.displayName || t('profile.modal.userFallback');
  const nickname = member?.nickname?.trim();
  const showsNickname = Boolean(nickname) && compareText(nickname ?? '', displayName, language) !== 0;
  const self = relationship.kind === 'self';
  const status = normalisePresence(friend?.status ?? member?.status ?? summary?.status);
  const avatarUrl = summary?.avatarUrl ?? member?.avatarUrl ?? null;

  const friendBadge = self
    ? null
    : relationship.kind === 'friend'
      ? friend?.friendsSince || summary?.friendsSince
        ? t('profile.badge.friendSince', { value: formatDate((friend?.friendsSince || summary?.friendsSince) ?? '', language) })
        : t('profile.badge.friend')
      : t('profile.badge.notFriend');

  return (
    <Dialog
      title={summary ? displayName : t('profile.modal.loadingTitle')}
      className="profile-dialog"
      size="wide"
      onClose={close}
    >
      <div className="profile-dialog__hero" style={{ background: tint }} />
      <div className="profile-dialog__identity">
        <span className="profile-dialog__avatar" aria-hidden="true">
          {avatarUrl ? <img src={avatarUrl} alt="" /> : (Array.from(displayName)[0] ?? '').toUpperCase()}
        </span>
        <div>
          {summary && <p className="profile-dialog__handle">@{summary.username}</p>}
          {showsNickname && <p className="profile-dialog__nickname">{t('profile.modal.nicknameInServer', { value: nickname ?? '' })}</p>}
        </div>
        <button type="button" className="profile-dialog__close" aria-label={t('profile.modal.closeAria')} onClick={close}>
          ×
        </button>
      </div>
      {summary ? (
        <>
          <ul className="profile-dialog__badges">
            <li className="chip">{t(PRESENCE_LABEL_KEYS[status])}</li>
            {friendBadge && (
              <li className="chip" data-testid="profile-friend-badge">
                {friendBadge}
              </li>
            )}
            {member && <li className="chip">{t('profile.badge.inServer', { value: formatRelativeTime(member.joinedAt) })}</li>}
          </ul>
          <ProfileActions summary={summary} relationship={relationship} />
          <div className="profile-dialog__tabs" role="tablist" onKeyDown={tabListKeys(PROFILE_TABS, tab, setTab)}>
            {PROFILE_TABS.map((entry) => (
              <button
                key={entry}
                type="button"
                role="tab"
                aria-selected={tab === entry}
                tabIndex={tab === entry ? 0 : -1}
                data-tab={entry}
                className="profile-dialog__tab"
                onClick={() => setTab(entry)}
              >
                {t(tabLabel(entry, self))}
              </button>
            ))}
          </div>
          <div className="profile-dialog__page" role="tabpanel">
            {tab === 'info' && (
              <>
                {member && (
                  <section className="profile-dialog__section">
                    <h4>{t('profile.section.serverRoles')}</h4>
                    {memberRoles.length === 0 ? (
                      <p className="settings-hint">{t('members.popout.rolesEmpty')}</p>
                    ) : (
                      <ul className="profile-dialog__roles">
                        {memberRoles.map((role) => (
                          <li key={role.id} className="chip">
                            <span className="profile-dialog__swatch" style={role.colorHex ? { background: role.colorHex } : undefined} />
                            {role.name}
                          </li>
                        ))}
                      </ul>
                    )}
                  </section>
                )}
                {!self && (
                  <section className="profile-dialog__section">
                    <h4>
                      {t('profile.section.note')} <small>{t('profile.section.noteVisibleOnlyToYou')}</small>
                    </h4>
                    <textarea
                      className="profile-dialog__note"
                      aria-label={t('profile.section.note')}
                      value={note.text}
                      maxLength={NOTE_MAX_LENGTH}
                      placeholder={note.loading ? t('profile.section.noteLoading') : t('profile.section.notePlaceholder')}
                      onChange={(event) => note.setText(event.target.value.slice(0, NOTE_MAX_LENGTH))}
                      onBlur={() => void note.save()}
                    />
                  </section>
                )}
              </>
            )}
            {tab === 'servers' && (
              <PeopleOrPlaces
                empty={t(self ? 'profile.section.serversEmptySelf' : 'profile.section.serversEmptyOther')}
                entries={summary.mutualServers.map((server) => ({ id: server.id, name: server.name, picture: server.iconUrl ?? null }))}
              />
            )}
            {tab === 'friends' && (
              <PeopleOrPlaces
                empty={t(self ? 'profile.section.friendsEmptySelf' : 'profile.section.friendsEmptyOther')}
                entries={summary.mutualFriends.map((person) => ({
                  id: person.userId,
                  name: person.displayName,
                  picture: person.avatarUrl ?? null,
                }))}
              />
            )}
          </div>
        </>
      ) : (
        <p className="settings-hint">{t('profile.modal.loadingBadges')}</p>
      )}
    </Dialog>
  );
}

function tabLabel(tab: ProfileTab, self: boolean): string {
  if (tab === 'info') return 'profile.tab.info';
  if (tab === 'servers') return self ? 'profile.tab.servers' : 'profile.tab.mutualServers';
  return self ? 'profile.tab.friends' : 'profile.tab.mutualFriends';
}

function PeopleOrPlaces({ entries, empty }: { entries: { id: string; name: string; picture: string | null }[]; empty: string }) {
  const { language } = useI18n();
  if (entries.length === 0) return <p className="settings-hint">{empty}</p>;
  const sorted = [...entries].sort((a, b) => compareText(a.name, b.name, language));
  return (
    <ul className="profile-dialog__list">
      {sorted.map((entry) => (
        <li key={entry.id} className="profile-dialog__list-row">
          <span className="profile-dialog__mini" aria-hidden="true">
            {entry.picture ? <img src={entry.picture} alt="" /> : (Array.from(entry.name)[0] ?? '').toUpperCase()}
          </span>
          {entry.name}
        </li>
      ))}
    </ul>
  );
}
