// The members row of a conversation: each name (the owner's marked) opens that person's profile.
import type { ConversationMember } from '../../../account/records';
import { useI18n } from '../../../foundation/i18n';
import { openProfile } from '../../profile/profileDialogStore';

export function ConversationMembers({ members }: { members: readonly ConversationMember[] }) {
  const { t } = useI18n();
  return (
    <p className="conversation-centre__members">
      {members.map((member, index) => (
        <span key={member.userId}>
          {index > 0 && ', '}
          <button type="button" className="conversation-centre__member" onClick={() => openProfile(member.userId)}>
            {member.displayName}
          </button>
          {member.isOwner && t('social.conversationCenter.ownerSuffix')}
        </span>
      ))}
    </p>
  );
}
