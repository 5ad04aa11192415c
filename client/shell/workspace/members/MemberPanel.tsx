// The server's people, online first then offline. A plain list for now: popouts, roles and
// moderation arrive with the members area.
import { memberDisplayName } from '../../../account/records';
import type { ServerMember } from '../../../chat/servers/serverRecords';
import { useServerStore } from '../../../chat/servers/serverStore';
import { useI18n } from '../../../foundation/i18n';
import { PRESENCE_COLOURS, normalisePresence } from '../../../realtime';
import { splitByPresence } from './memberGroups';
import './memberPanel.css';

const NO_MEMBERS: ServerMember[] = [];

export function MemberPanel({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const members = useServerStore((state) => state.memberDirectory[serverId] ?? state.members[serverId] ?? NO_MEMBERS);
  const { online, offline } = splitByPresence(members);

  return (
    <div className="member-panel">
      <MemberGroup title={t('members.group.online')} members={online} />
      <MemberGroup title={t('members.group.offline')} members={offline} />
    </div>
  );
}

function MemberGroup({ title, members }: { title: string; members: readonly ServerMember[] }) {
  const { t } = useI18n();
  if (members.length === 0) return null;
  return (
    <section className="member-panel__group" aria-label={title}>
      <h2 className="member-panel__heading">
        {title} — {members.length}
      </h2>
      <ul className="member-panel__list">
        {members.map((member) => {
          const name = memberDisplayName(member);
          const status = normalisePresence(member.status);
          return (
            <li key={member.userId} className={`member-panel__member member-panel__member--${status}`}>
              <span className="member-panel__avatar" aria-hidden="true">
                {member.avatarUrl ? <img src={member.avatarUrl} alt="" /> : (Array.from(name)[0] ?? '').toUpperCase()}
                <span className="member-panel__dot" style={{ background: PRESENCE_COLOURS[status] }} />
              </span>
              <span className="member-panel__name">{name}</span>
              {member.isBot && <span className="member-panel__bot">{t('common.botBadge')}</span>}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
