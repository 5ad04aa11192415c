// The friends workspace's middle column: the selected conversation (or the draft contact) with
// its header, members, message window, typing line and composer.
import { useState } from 'react';
import type { ConversationSummary } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { useI18n } from '../../../foundation/i18n';
import { useWorkspaceStore, type DirectContact } from '../../../foundation/app/workspaceStore';
import { TypingLine } from '../../composer/views/TypingLine';
import { useConversationStore } from '../../conversations/conversationStore';
import { ConversationMessageWindow } from '../../conversations/views/ConversationMessageWindow';
import { composerState } from '../composerState';
import { conversationTitle } from '../conversationTitles';
import { useFriendsStore } from '../friendsStore';
import { ConversationCallButtons, ConversationCallRow } from './ConversationCall';
import { ConversationComposer } from './ConversationComposer';
import { ConversationMembers } from './ConversationMembers';
import { GroupPickerDialog } from './GroupPickerDialog';
import { RenameGroupDialog } from './RenameGroupDialog';
import './friends.css';

export function ConversationCentre() {
  const { t } = useI18n();
  const selectedId = useWorkspaceStore((state) => state.selectedConversationId);
  const draft = useWorkspaceStore((state) => state.selectedDirectContact);
  const summary = useConversationStore((state) => (selectedId ? (state.summaries[selectedId] ?? null) : null));

  if (summary) return <ConversationView summary={summary} />;
  if (draft) return <DraftView contact={draft} />;
  return (
    <div className="friends-empty friends-empty--centre">
      <p className="friends-column__kicker">{t('social.conversationCenter.emptyKicker')}</p>
      <p className="friends-empty__title">{t('social.conversationCenter.emptyTitle')}</p>
      <p>{t('social.conversationCenter.emptyBody')}</p>
    </div>
  );
}

function useComposerState(summary: ConversationSummary | null, partner: DirectContact | null) {
  const blockedUsers = useFriendsStore((state) => state.blockedUsers);
  const blockedByUsers = useFriendsStore((state) => state.blockedByUsers);
  return composerState({ summary, partner }, { blockedUsers, blockedByUsers });
}

function ConversationView({ summary }: { summary: ConversationSummary }) {
  const { t } = useI18n();
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const friends = useFriendsStore((state) => state.friends);
  const [dialog, setDialog] = useState<'add' | 'rename' | null>(null);
  const isGroup = summary.type === 'group';
  const partner = isGroup ? null : (summary.members.find((member) => member.userId !== currentUserId) ?? null);
  const state = useComposerState(summary, partner);
  const title = conversationTitle(summary, currentUserId);
  const memberIds = new Set(summary.members.map((member) => member.userId));
  const owner = summary.members.find((member) => member.isOwner)?.userId ?? null;
  const canAdd = (!isGroup || owner === currentUserId) && friends.some((friend) => !memberIds.has(friend.userId));
  const subtitle = isGroup
    ? t('social.conversationCenter.groupSubtitle', { count: summary.members.length })
    : t('social.conversationCenter.directSubtitle', { username: partner?.username ?? '' });

  return (
    <div className="conversation-centre">
      <header className="conversation-centre__header">
        <div>
          <h1 className="conversation-centre__title" data-testid="conversation-title">
            {title}
          </h1>
          <p className="friends-column__subtitle">{subtitle}</p>
        </div>
        <div className="conversation-centre__actions">
          <span className="chip">
            {isGroup ? t('social.conversationCenter.groupTypeChip') : t('social.conversationCenter.directTypeChip')}
          </span>
          <ConversationCallButtons summary={summary} />
          {canAdd && (
            <button type="button" className="button button--secondary" onClick={() => setDialog('add')}>
              {t('social.actions.addPeople')}
            </button>
          )}
          {isGroup && owner === currentUserId && (
            <button type="button" className="button button--secondary" onClick={() => setDialog('rename')}>
              {t('social.actions.renameGroup')}
            </button>
          )}
        </div>
      </header>
      <ConversationMembers members={summary.members} />
      <ConversationCallRow conversationId={summary.id} />
      <div className="conversation-centre__messages">
        <ConversationMessageWindow conversationId={summary.id} />
      </div>
      <TypingLine scope={{ kind: 'conversation', conversationId: summary.id }} />
      <ConversationComposer target={{ conversationId: summary.id }} state={state} />
      {dialog === 'add' && <GroupPickerDialog mode={{ kind: 'add', summary }} onClose={() => setDialog(null)} />}
      {dialog === 'rename' && <RenameGroupDialog summary={summary} onClose={() => setDialog(null)} />}
    </div>
  );
}

function DraftView({ contact }: { contact: DirectContact }) {
  const { t } = useI18n();
  const state = useComposerState(null, contact);
  return (
    <div className="conversation-centre">
      <header className="conversation-centre__header">
        <div>
          <h1 className="conversation-centre__title" data-testid="conversation-title">
            {contact.displayName}
          </h1>
          <p className="friends-column__subtitle">
            {t('social.conversationCenter.newSubtitle', { username: contact.username })}
          </p>
        </div>
      </header>
      <div className="conversation-centre__messages friends-empty">
        <p>{t('social.conversationCenter.summary.new', { name: contact.displayName })}</p>
      </div>
      <ConversationComposer target={{ contact }} state={state} />
    </div>
  );
}
