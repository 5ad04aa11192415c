// One row of the member panel: avatar with presence dot, shown name in the member's colour, the
// bot badge and a status line. Click, Enter or Space opens the popout; the context menu opens
// the member menu.
import { memo } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { PRESENCE_COLOURS, PRESENCE_LABEL_KEYS, normalisePresence } from '../../../realtime';
import { memberLabel, type ServerMember } from '../../servers/serverRecords';
import { readableOn } from '../../../ui/colour/contrast';

export interface MemberCardProps {
  member: ServerMember;
  colour: string | null;
  locallyMuted: boolean;
  onOpen: (member: ServerMember, anchor: HTMLElement) => void;
  onMenu: (member: ServerMember, at: { x: number; y: number }) => void;
}

export const MemberCard = memo(function MemberCard({ member, colour, locallyMuted, onOpen, onMenu }: MemberCardProps) {
  const { t } = useI18n();
  const name = memberLabel(member);
  const status = normalisePresence(member.status);
  const statusLine = member.isMuted
    ? t('members.status.serverMuted')
    : locallyMuted
      ? t('members.status.localMuted')
      : t(PRESENCE_LABEL_KEYS[status]);
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid={`member-${member.userId}`}
      className={`member-panel__member member-panel__member--${status}`}
      onClick={(event) => onOpen(member, event.currentTarget)}
      onKeyDown={(event) => {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        onOpen(member, event.currentTarget);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(member, { x: event.clientX, y: event.clientY });
      }}
    >
      <span className="member-panel__avatar" aria-hidden="true">
        {member.avatarUrl ? <img src={member.avatarUrl} alt="" /> : (Array.from(name)[0] ?? '').toUpperCase()}
        <span className="member-panel__dot" style={{ background: PRESENCE_COLOURS[status] }} />
      </span>
      <span className="member-panel__text">
        <span className="member-panel__name" style={colour ? { color: readableOn(colour) } : undefined}>
          {name}
          {member.isBot && <span className="member-panel__bot">{t('common.botBadge')}</span>}
        </span>
        <span className="member-panel__status">{statusLine}</span>
      </span>
    </div>
  );
});
