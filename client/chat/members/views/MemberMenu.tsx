// The member menu: roles, local audio, timeout, server mute, ban and removal, offered by what
// I may do to this member. It follows the member's live record while open.
import { useLayoutEffect, useRef, useState } from 'react';
import { errorMessage } from '../../../account/api';
import { useI18n } from '../../../foundation/i18n';
import { normalizeMemberVolume, useSettingsStore } from '../../../foundation/settings/settingsStore';
import { useCloseTriggers } from '../../../ui/overlays/ContextMenu';
import { placeMenu } from '../../../ui/overlays/menuPlacement';
import { toast } from '../../../ui/toasts/toastStore';
import { assignableRoles, type HierarchyContext } from '../../servers/roleHierarchy';
import { memberLabel, type ServerMember } from '../../servers/serverRecords';
import type { Server } from '../../servers/serverRecords';
import { useServerStore } from '../../servers/serverStore';
import { useFriendsStore } from '../../friends/friendsStore';
import { memberMenuEntries } from '../memberMenu';
import { openMemberConversation, sendServerInvite, setBlocked } from '../memberSocialActions';
import { serversToInviteTo, socialMenuEntries, type MenuSource } from '../socialMenu';
import { memberOperations } from '../sessionMembers';
import type { ModerationDialogKind } from '../moderationDialogKind';
import './memberOverlays.css';

const MENU_WIDTH = 196;
const EDGE = 12;
const DEFAULT_VOLUME = 100;

export interface MemberMenuProps {
  serverId: string;
  member: ServerMember;
  at: { x: number; y: number };
  currentUserId: string | null;
  onClose: () => void;
  onDialog: (dialog: ModerationDialogKind) => void;
  /** Where the menu was opened; the member list unless a message's author was clicked. */
  source?: MenuSource;
}

export function MemberMenu({
  serverId,
  member,
  at,
  currentUserId,
  onClose,
  onDialog,
  source = 'member-list',
}: MemberMenuProps) {
  const { t } = useI18n();
  const menu = useRef<HTMLDivElement>(null);
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId));
  const roles = useServerStore((state) => state.roles[serverId]);
  const me = useServerStore((state) => (state.members[serverId] ?? []).find((entry) => entry.userId === currentUserId));
  const locallyMuted = useSettingsStore((state) =>
    (state.localMutedUsersByServer[serverId] ?? []).includes(member.userId),
  );
  const volume = useSettingsStore((state) => state.memberVolumesByServer[serverId]?.[member.userId] ?? DEFAULT_VOLUME);
  const [busyRoleId, setBusyRoleId] = useState<string | null>(null);
  const allServers = useServerStore((state) => state.servers);
  const allMembers = useServerStore((state) => state.members);
  const blocked = useFriendsStore((state) => state.blockedUsers.some((entry) => entry.userId === member.userId));
  const [socialBusy, setSocialBusy] = useState<'invite' | 'message' | 'block' | null>(null);
  const [invitesOpen, setInvitesOpen] = useState(false);
  const [height, setHeight] = useState(0);
  useCloseTriggers(menu, onClose);
  useLayoutEffect(() => setHeight(menu.current?.offsetHeight ?? 0), []);

  if (!server || !roles) return null;
  const context: HierarchyContext = { server, roles, currentUserId, me };
  const entries = memberMenuEntries(context, member);
  const inviteServers = serversToInviteTo(allServers, allMembers, currentUserId, member.userId);
  const social = socialMenuEntries(member, currentUserId, { blocked, inviteServers: inviteServers.length });
  if (entries.length === 0 && social.length === 0) return null;
  const name = memberLabel(member);
  const position = placeMenu(
    at,
    { width: window.innerWidth, height: window.innerHeight },
    { fromRight: MENU_WIDTH + EDGE, fromBottom: height + EDGE },
  );

  const toggleRole = async (roleId: string) => {
    if (busyRoleId) return;
    setBusyRoleId(roleId);
    try {
      await memberOperations.toggleRole(serverId, member.userId, roleId);
    } catch (error) {
      toast.error(errorMessage(error, 'moderation.memberRolesUpdateFailed'));
    } finally {
      setBusyRoleId(null);
    }
  };
  const toggleMute = () =>
    memberOperations
      .toggleServerMute(serverId, member.userId)
      .catch((error: unknown) => toast.error(errorMessage(error, 'moderation.memberMuteUpdateFailed')));
  const toggleLocalMute = () => {
    useSettingsStore.getState().setMemberLocallyMuted(serverId, member.userId, !locallyMuted);
    toast.info(t(locallyMuted ? 'moderation.toast.localMuteDisabled' : 'moderation.toast.localMuteEnabled', { name }));
  };
  const runSocial = async (kind: 'invite' | 'message' | 'block', work: () => Promise<boolean | void>) => {
    if (socialBusy) return;
    setSocialBusy(kind);
    let done: boolean | void = false;
    try {
      done = await work();
    } finally {
      setSocialBusy(null);
    }
    if (done !== false) onClose();
  };
  const invite = (target: Server) => void runSocial('invite', () => sendServerInvite(target, member, source));
  const message = () => void runSocial('message', () => openMemberConversation(member));
  const toggleBlock = () => void runSocial('block', () => setBlocked(member, !blocked, source));
  const clearTimeout = async () => {
    onClose();
    try {
      await memberOperations.clearTimeout(serverId, member.userId);
      toast.success(t('moderation.toast.timeoutCleared', { name }));
    } catch (error) {
      toast.error(errorMessage(error, 'moderation.timeoutLiftFailed'));
    }
  };

  return (
    <div
      ref={menu}
      className="member-menu"
      role="menu"
      aria-label={name}
      style={{ left: Math.max(EDGE, position.x), top: Math.max(EDGE, position.y) }}
    >
      {entries.includes('manageRoles') && (
        <div className="member-menu__section" role="group" aria-label={t('moderation.menu.manageRoles')}>
          <p className="member-menu__title">{t('moderation.menu.manageRoles')}</p>
          {assignableRoles(context).map((role) => (
            <button
              key={role.id}
              type="button"
              role="menuitemcheckbox"
              aria-checked={member.roleIds.includes(role.id)}
              className="member-menu__item"
              disabled={busyRoleId !== null}
              onClick={() => void toggleRole(role.id)}
            >
              <span className="member-menu__swatch" style={role.colorHex ? { background: role.colorHex } : undefined} />
              {role.name}
              {busyRoleId === role.id && ' …'}
            </button>
          ))}
        </div>
      )}
      {social.length > 0 && (
        <div className="member-menu__section">
          {social.includes('inviteToServer') && (
            <>
              <button
                type="button"
                role="menuitem"
                aria-haspopup="menu"
                aria-expanded={invitesOpen}
                className="member-menu__item"
                onClick={() => setInvitesOpen((open) => !open)}
              >
                {t('moderation.menu.inviteToServer')}
              </button>
              {invitesOpen && (
                <div className="member-menu__submenu" role="menu" aria-label={t('moderation.menu.inviteToServer')}>
                  <p className="member-menu__hint">{t('moderation.menu.inviteHelp')}</p>
                  {inviteServers.map((target) => (
                    <button
                      key={target.id}
                      type="button"
                      role="menuitem"
                      className="member-menu__item"
                      disabled={socialBusy !== null}
                      onClick={() => invite(target)}
                    >
                      <span className="member-menu__server">{target.name}</span>
                      <span className="member-menu__count">
                        {t('common.membersCount', { count: target.memberCount })}
                      </span>
                    </button>
                  ))}
                </div>
              )}
            </>
          )}
          {social.includes('message') && (
            <button
              type="button"
              role="menuitem"
              className="member-menu__item"
              disabled={socialBusy !== null}
              onClick={message}
            >
              {socialBusy === 'message' ? t('moderation.menu.messageOpening') : t('moderation.menu.message')}
            </button>
          )}
          {(social.includes('block') || social.includes('unblock')) && (
            <button
              type="button"
              role="menuitem"
              className="member-menu__item"
              disabled={socialBusy !== null}
              onClick={toggleBlock}
            >
              {socialBusy === 'block'
                ? t(blocked ? 'moderation.menu.unblocking' : 'moderation.menu.blocking')
                : t(blocked ? 'moderation.menu.unblock' : 'moderation.menu.block')}
            </button>
          )}
        </div>
      )}
      {entries.includes('localAudio') && (
        <div className="member-menu__section">
          <label className="member-menu__volume">
            <span>{t('moderation.audio.volume')}</span>
            <input
              type="range"
              min={0}
              max={200}
              step={1}
              aria-label={t('moderation.audio.volumeAria')}
              value={normalizeMemberVolume(volume)}
              onChange={(event) =>
                useSettingsStore.getState().setMemberVolume(serverId, member.userId, Number(event.target.value))
              }
            />
            <span>{normalizeMemberVolume(volume)}%</span>
          </label>
          <button
            type="button"
            role="menuitemcheckbox"
            aria-checked={locallyMuted}
            className="member-menu__item"
            onClick={toggleLocalMute}
          >
            {t('moderation.audio.localMute')}
          </button>
        </div>
      )}
      {(entries.includes('applyTimeout') ||
        entries.includes('clearTimeout') ||
        entries.includes('serverMute') ||
        entries.includes('ban') ||
        entries.includes('kick')) && (
        <div className="member-menu__section">
          {entries.includes('applyTimeout') && (
            <button type="button" role="menuitem" className="member-menu__item" onClick={() => onDialog('timeout')}>
              {t('moderation.menu.timeoutApply')}
            </button>
          )}
          {entries.includes('clearTimeout') && (
            <button type="button" role="menuitem" className="member-menu__item" onClick={() => void clearTimeout()}>
              {t('moderation.menu.timeoutClear')}
            </button>
          )}
          {entries.includes('serverMute') && (
            <button
              type="button"
              role="menuitemcheckbox"
              aria-checked={member.isMuted}
              className="member-menu__item"
              onClick={() => void toggleMute()}
            >
              {t('moderation.menu.serverMute')}
            </button>
          )}
          {entries.includes('ban') && (
            <button
              type="button"
              role="menuitem"
              className="member-menu__item member-menu__item--danger"
              onClick={() => onDialog('ban')}
            >
              {t('moderation.menu.ban')}
            </button>
          )}
          {entries.includes('kick') && (
            <button
              type="button"
              role="menuitem"
              className="member-menu__item member-menu__item--danger"
              onClick={() => onDialog('kick')}
            >
              {t('moderation.menu.kick')}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
