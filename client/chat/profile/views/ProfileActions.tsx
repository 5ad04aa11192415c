// The profile's buttons by relationship: message, add friend, accept, cancel the request, remove
// friend, block or lift the block. One runs at a time and shows its busy text; every outcome is
// told by the friends operations' own notices, and the summary is read again afterwards.
import { useState } from 'react';
import type { ProfileSummary } from '../../../account/records';
import { useI18n } from '../../../foundation/i18n';
import {
  acceptFriendRequest,
  blockUser,
  cancelFriendRequest,
  openOrCreateDirectConversation,
  removeFriend,
  sendFriendRequest,
  unblockUser,
} from '../../friends/friendsOperations';
import { useProfileDialogStore } from '../profileDialogStore';
import { profileActions, type ProfileAction, type Relationship } from '../profileRelationship';

const LABELS: Record<ProfileAction, { idle: string; busy: string; style: string }> = {
  message: { idle: 'profile.modal.message', busy: 'profile.modal.messageOpening', style: 'button' },
  addFriend: {
    idle: 'social.actions.addFriend',
    busy: 'social.actions.sendingRequest',
    style: 'button button--secondary',
  },
  accept: { idle: 'social.actions.accept', busy: 'social.actions.accepting', style: 'button button--secondary' },
  cancelRequest: {
    idle: 'social.actions.cancelRequest',
    busy: 'social.actions.cancelling',
    style: 'button button--secondary',
  },
  removeFriend: {
    idle: 'social.actions.removeFriend',
    busy: 'social.actions.removingFriend',
    style: 'button button--secondary',
  },
  block: { idle: 'social.actions.block', busy: 'social.actions.blocking', style: 'button button--danger' },
  unblock: { idle: 'social.actions.unblock', busy: 'social.actions.unblocking', style: 'button button--secondary' },
};

export function ProfileActions({ summary, relationship }: { summary: ProfileSummary; relationship: Relationship }) {
  const { t } = useI18n();
  const [running, setRunning] = useState<ProfileAction | null>(null);
  const actions = profileActions(relationship, summary.isBot);
  if (actions.length === 0) return null;

  const person = {
    userId: summary.userId,
    username: summary.username,
    displayName: summary.displayName,
    avatarUrl: summary.avatarUrl ?? null,
    directConversationId: summary.directConversationId ?? null,
  };
  const perform = async (action: ProfileAction): Promise<void> => {
    const dialog = useProfileDialogStore.getState();
    switch (action) {
      case 'message':
        // The dialog closes (its note saving on the way) once the conversation is on screen.
        if (await openOrCreateDirectConversation(person)) dialog.close();
        return;
      case 'addFriend':
        await sendFriendRequest(summary.userId);
        break;
      case 'accept':
        if (relationship.kind === 'incoming') await acceptFriendRequest(relationship.friendshipId, summary.userId);
        break;
      case 'cancelRequest':
        if (relationship.kind === 'outgoing') await cancelFriendRequest(relationship.friendshipId);
        break;
      case 'removeFriend':
        await removeFriend(summary.userId);
        break;
      case 'block':
        await blockUser(summary.userId, summary.displayName);
        break;
      case 'unblock':
        await unblockUser(summary.userId);
        break;
    }
    await dialog.refresh();
  };
  const run = async (action: ProfileAction) => {
    if (running) return;
    setRunning(action);
    try {
      await perform(action);
    } finally {
      setRunning(null);
    }
  };

  return (
    <div className="profile-dialog__actions">
      {actions.map((action) => (
        <button
          key={action}
          type="button"
          className={LABELS[action].style}
          disabled={running !== null}
          onClick={() => void run(action)}
        >
          {running === action ? t(LABELS[action].busy) : t(LABELS[action].idle)}
        </button>
      ))}
    </div>
  );
}
