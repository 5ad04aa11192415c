// The block above a conversation's first message once its whole history is loaded: who the
// conversation is with and what kind it is.
import type { ConversationSummary } from '../../../account/records';
import { useI18n } from '../../../foundation/i18n';
import { Avatar } from '../../messages/views/Avatar';

export function ConversationLead({
  summary,
  currentUserId,
}: {
  summary: ConversationSummary;
  currentUserId: string | null;
}) {
  const { t } = useI18n();
  const others = summary.members.filter((member) => member.userId !== currentUserId);
  const partner = others[0] ?? summary.members[0];
  const isGroup = summary.type === 'group';
  const title = isGroup
    ? summary.name?.trim() || others.map((member) => member.displayName).join(', ')
    : (partner?.displayName ?? '');
  const subtitle = isGroup
    ? t('social.conversationCenter.groupSubtitle', { count: summary.members.length })
    : t('social.conversationCenter.directSubtitle', { username: partner?.username ?? '' });
  return (
    <section className="conversation-lead">
      <Avatar name={title} url={isGroup ? null : partner?.avatarUrl} />
      <p className="conversation-lead__kicker">
        {isGroup ? t('social.conversationCenter.lead.group') : t('social.conversationCenter.lead.direct')}
      </p>
      <h2 className="conversation-lead__title">{title}</h2>
      <p className="conversation-lead__subtitle">{subtitle}</p>
    </section>
  );
}
