// The member popout: banner in the member's top role colour, name, presence, when they joined,
// their roles (with a role picker when I may change them) and my private note about them.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { errorMessage } from '../../../account/api';
import { formatRelativeTime, useI18n } from '../../../foundation/i18n';
import { PRESENCE_COLOURS, PRESENCE_LABEL_KEYS, normalisePresence } from '../../../realtime';
import { toast } from '../../../ui/toasts/toastStore';
import { assignableRoles, mayChangeMemberRoles, type HierarchyContext } from '../../servers/roleHierarchy';
import { memberLabel, type Role, type ServerMember } from '../../servers/serverRecords';
import { useServerStore } from '../../servers/serverStore';
import { NOTE_MAX_LENGTH } from '../memberNotes';
import { memberOperations } from '../sessionMembers';
import { openProfile } from '../../profile/profileDialogStore';
import { usePrivateNote } from './usePrivateNote';
import { useOverlay } from '../../../ui/overlays/overlayLayer';
import './memberOverlays.css';

const POPOUT_WIDTH = 320;
const GAP = 18;
const LIFT = 24;
const EDGE = 16;
const SHOWN_ROLES = 4;
const DEFAULT_TINT = '#3a4a6b';
const NO_ROLES: Role[] = [];

export interface MemberPopoutProps {
  serverId: string;
  member: ServerMember;
  anchor: DOMRect;
  currentUserId: string | null;
  onClose: () => void;
}

export function MemberPopout({ serverId, member, anchor, currentUserId, onClose }: MemberPopoutProps) {
  const { t } = useI18n();
  const frame = useRef<HTMLDivElement>(null);
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId));
  const roles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const me = useServerStore((state) => (state.members[serverId] ?? []).find((entry) => entry.userId === currentUserId));
  const [allRoles, setAllRoles] = useState(false);
  const [height, setHeight] = useState(0);
  const [busyRoleId, setBusyRoleId] = useState<string | null>(null);
  const note = usePrivateNote(member.userId, 'members.popout.noteSaveFailed');
  const latestClose = useRef(onClose);
  useEffect(() => {
    latestClose.current = onClose;
  });
  useOverlay(frame, { onClose });
  useLayoutEffect(() => setHeight(frame.current?.offsetHeight ?? 0), []);
  useEffect(() => {
    // The note saves itself as the popout goes away.
    const close = () => latestClose.current();
    const onPress = (event: MouseEvent) => {
      if (frame.current && event.target instanceof Node && frame.current.contains(event.target)) return;
      close();
    };
    const timer = window.setTimeout(() => window.addEventListener('mousedown', onPress, true), 0);
    window.addEventListener('resize', close);
    return () => {
      window.clearTimeout(timer);
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('resize', close);
    };
  }, []);

  const memberRoles = roles
    .filter((role) => !role.isSystemDefault && member.roleIds.includes(role.id))
    .sort((a, b) => b.position - a.position);
  const tint = memberRoles[0]?.colorHex || DEFAULT_TINT;
  const shownRoles = allRoles ? memberRoles : memberRoles.slice(0, SHOWN_ROLES);
  const context: HierarchyContext | null = server ? { server, roles, currentUserId, me } : null;
  const pickable = context && mayChangeMemberRoles(context, member) ? assignableRoles(context) : [];
  const status = normalisePresence(member.status);
  const name = memberLabel(member);

  const fitsRight = anchor.right + GAP + POPOUT_WIDTH <= window.innerWidth - EDGE;
  const left = fitsRight ? anchor.right + GAP : anchor.left - GAP - POPOUT_WIDTH;
  const top = Math.min(Math.max(EDGE, anchor.top - LIFT), window.innerHeight - EDGE - height);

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

  return (
    <div
      ref={frame}
      className="member-popout"
      role="dialog"
      aria-label={name}
      style={{ left: Math.max(EDGE, left), top: Math.max(EDGE, top), width: POPOUT_WIDTH }}
    >
      <div className="member-popout__banner" style={{ background: tint }} />
      <div className="member-popout__identity">
        <button
          type="button"
          className="member-popout__avatar"
          title={t('members.popout.fullProfile')}
          aria-label={t('members.popout.fullProfile')}
          onClick={() => {
            onClose();
            openProfile(member.userId, serverId);
          }}
        >
          {member.avatarUrl ? <img src={member.avatarUrl} alt="" /> : (Array.from(name)[0] ?? '').toUpperCase()}
          <span className="member-panel__dot" style={{ background: PRESENCE_COLOURS[status] }} />
        </button>
        <h3 className="member-popout__name">{name}</h3>
        <p className="member-popout__handle">@{member.username}</p>
        <p className="member-popout__meta">
          {t(PRESENCE_LABEL_KEYS[status])} · {t('members.popout.inServer', { value: formatRelativeTime(member.joinedAt) })}
        </p>
      </div>
      <section className="member-popout__section" aria-label={t('members.popout.roles')}>
        <h4>{t('members.popout.roles')}</h4>
        {memberRoles.length === 0 ? (
          <p className="member-popout__empty">{t('members.popout.rolesEmpty')}</p>
        ) : (
          <ul className="member-popout__roles">
            {shownRoles.map((role) => (
              <li key={role.id} className="member-popout__role">
                <span className="member-menu__swatch" style={role.colorHex ? { background: role.colorHex } : undefined} />
                {role.name}
              </li>
            ))}
          </ul>
        )}
        {!allRoles && memberRoles.length > SHOWN_ROLES && (
          <button type="button" className="member-popout__link" onClick={() => setAllRoles(true)}>
            {t('members.popout.moreRoles')}
          </button>
        )}
        {pickable.length > 0 && (
          <div className="member-popout__picker" role="group" aria-label={t('moderation.menu.manageRoles')}>
            <p className="member-menu__title">{t('moderation.menu.manageRoles')}</p>
            {pickable.map((role) => (
              <label key={role.id} className="member-popout__pick">
                <input
                  type="checkbox"
                  checked={member.roleIds.includes(role.id)}
                  disabled={busyRoleId !== null}
                  onChange={() => void toggleRole(role.id)}
                />
                {role.name}
                {busyRoleId === role.id && ' …'}
              </label>
            ))}
          </div>
        )}
      </section>
      <section className="member-popout__section">
        <h4>
          {t('members.popout.note')} <small>{t('members.popout.noteVisibleOnlyToYou')}</small>
        </h4>
        <textarea
          className="member-popout__note"
          aria-label={t('members.popout.note')}
          value={note.text}
          maxLength={NOTE_MAX_LENGTH}
          placeholder={note.loading ? t('members.popout.noteLoading') : t('members.popout.notePlaceholder')}
          onChange={(event) => note.setText(event.target.value.slice(0, NOTE_MAX_LENGTH))}
          onBlur={() => void note.save()}
        />
        <p className="member-popout__counter">
          {note.text.length}/{NOTE_MAX_LENGTH}
        </p>
      </section>
    </div>
  );
}
