// Picks friends for a new group, or for adding to a conversation (a direct one becomes a group).
import { useMemo, useState } from 'react';
import type { ConversationSummary } from '../../../account/records';
import { useI18n } from '../../../foundation/i18n';
import { Dialog } from '../../../shell/overlays/Dialog';
import { DialogCancelButton } from '../../../shell/overlays/DialogCancelButton';
import { addPeople, createGroup } from '../friendsOperations';
import { useFriendsStore } from '../friendsStore';

const MAX_NAME_LENGTH = 64;

export type GroupPickerMode = { kind: 'create' } | { kind: 'add'; summary: ConversationSummary };

export function GroupPickerDialog({ mode, onClose }: { mode: GroupPickerMode; onClose: () => void }) {
  const { t } = useI18n();
  const friends = useFriendsStore((state) => state.friends);
  const [chosen, setChosen] = useState<ReadonlySet<string>>(new Set());
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);

  const eligible = useMemo(() => {
    const members = new Set(mode.kind === 'add' ? mode.summary.members.map((member) => member.userId) : []);
    return friends
      .filter((friend) => !members.has(friend.userId))
      .sort((a, b) => a.displayName.localeCompare(b.displayName));
  }, [friends, mode]);

  const direct = mode.kind === 'add' && mode.summary.type === 'direct';
  const title =
    mode.kind === 'create'
      ? t('app.page.groupModal.title')
      : direct
        ? t('social.conversationCenter.modal.directToGroupTitle')
        : t('social.conversationCenter.modal.groupAddMembersTitle');
  const description =
    mode.kind === 'create'
      ? t('app.page.groupModal.description')
      : direct
        ? t('social.conversationCenter.modal.directToGroupDescription')
        : t('social.conversationCenter.modal.groupAddMembersDescription');
  const confirm =
    mode.kind === 'create' || direct
      ? t('social.conversationCenter.modal.directToGroupConfirm')
      : t('social.conversationCenter.modal.groupAddMembersConfirm');

  const toggle = (userId: string) =>
    setChosen((current) => {
      const next = new Set(current);
      if (next.has(userId)) next.delete(userId);
      else next.add(userId);
      return next;
    });

  const submit = async () => {
    setBusy(true);
    const ids = [...chosen];
    const done = mode.kind === 'create' ? await createGroup(ids, name) : await addPeople(mode.summary, ids, name);
    setBusy(false);
    if (done) onClose();
  };

  return (
    <Dialog
      kicker={t('social.groupPicker.kicker')}
      title={title}
      description={description}
      onClose={onClose}
      busy={busy}
      actions={
        <>
          <DialogCancelButton onClose={onClose} busy={busy} />
          <button type="button" className="button" disabled={busy || chosen.size === 0} onClick={() => void submit()}>
            {busy ? t('social.groupPicker.saving') : confirm}
          </button>
        </>
      }
    >
      <label className="field">
        <span className="field__label">{t('social.groupPicker.nameTitle')}</span>
        <input
          className="field__input"
          value={name}
          maxLength={MAX_NAME_LENGTH}
          placeholder={t('social.groupPicker.namePlaceholder')}
          onChange={(event) => setName(event.target.value)}
        />
      </label>
      <p className="friends-column__kicker">{t('social.groupPicker.selectedCount', { count: chosen.size })}</p>
      {eligible.length === 0 ? (
        <p>{t('social.groupPicker.empty')}</p>
      ) : (
        <ul className="group-picker__list" aria-label={t('social.groupPicker.peopleTitle')}>
          {eligible.map((friend) => (
            <li key={friend.userId}>
              <label className="group-picker__option">
                <input type="checkbox" checked={chosen.has(friend.userId)} onChange={() => toggle(friend.userId)} />
                {friend.displayName}
              </label>
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
