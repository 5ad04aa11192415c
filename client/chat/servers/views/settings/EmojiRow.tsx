// One custom emoji in the list: its image and name, and for the server's own emoji renaming and
// deleting. Without `onChanged` the row is read-only (external emoji).
import { useState } from 'react';
import { errorMessage } from '../../../../account/api';
import type { CustomEmoji } from '../../../../account/records';
import { useI18n } from '../../../../foundation/i18n';
import { ConfirmDialog } from '../../../../ui/overlays/ConfirmDialog';
import { toast } from '../../../../ui/toasts/toastStore';
import { checkEmojiRename, EMOJI_NAME_MAX_LENGTH } from './emojiForm';
import { emojiOperations } from './sessionEmojiOperations';

export function EmojiRow({
  serverId,
  emoji,
  onChanged,
}: {
  serverId: string;
  emoji: CustomEmoji;
  onChanged?: () => Promise<void>;
}) {
  const { t } = useI18n();
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState(emoji.name);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [confirmingDelete, setConfirmingDelete] = useState(false);

  const rename = async () => {
    const valid = checkEmojiRename(name);
    if (valid === null) {
      setError(t('serverSettings.emojis.nameEmpty'));
      return;
    }
    setError(null);
    setSaving(true);
    try {
      await emojiOperations.rename(serverId, emoji.id, valid);
      toast.success(t('serverSettings.emojis.updateSuccess'));
      setEditing(false);
      await onChanged?.();
    } catch (failure) {
      toast.error(errorMessage(failure, 'serverSettings.emojiUpdateFailed'));
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    try {
      await emojiOperations.remove(serverId, emoji.id);
    } catch (failure) {
      const text = errorMessage(failure, 'serverSettings.emojiDeleteFailed');
      toast.error(text);
      throw new Error(text);
    }
    toast.success(t('serverSettings.emojis.deleteSuccess'));
    await onChanged?.();
  };

  return (
    <li className="emoji-row" data-testid={`emoji-row-${emoji.id}`}>
      <img className="emoji-row__image" src={emoji.imageUrl} alt="" />
      {editing ? (
        <form
          className="emoji-row__rename"
          onSubmit={(event) => {
            event.preventDefault();
            void rename();
          }}
        >
          <input
            aria-label={t('serverSettings.emojis.nameLabel')}
            value={name}
            maxLength={EMOJI_NAME_MAX_LENGTH}
            autoFocus
            disabled={saving}
            onChange={(event) => setName(event.target.value)}
          />
          <button type="submit" className="button" disabled={saving}>
            {saving ? t('serverSettings.emojis.saveBusy') : t('serverSettings.emojis.save')}
          </button>
          <button
            type="button"
            className="button button--secondary"
            disabled={saving}
            onClick={() => {
              setEditing(false);
              setName(emoji.name);
              setError(null);
            }}
          >
            {t('common.cancel')}
          </button>
          {error && (
            <p className="dialog__error" role="alert">
              {error}
            </p>
          )}
        </form>
      ) : (
        <span className="emoji-row__name">:{emoji.name}:</span>
      )}
      <span className="chip">
        {emoji.isExternal
          ? t('serverSettings.emojis.externalChip')
          : emoji.isAnimated
            ? t('serverSettings.emojis.animated')
            : t('serverSettings.emojis.static')}
      </span>
      {emoji.isExternal && emoji.sourceServerName && (
        <span className="emoji-row__source">{emoji.sourceServerName}</span>
      )}
      {onChanged && !editing && (
        <span className="emoji-row__actions">
          <button type="button" className="button button--secondary" onClick={() => setEditing(true)}>
            {t('serverSettings.emojis.editName')}
          </button>
          <button type="button" className="button button--danger" onClick={() => setConfirmingDelete(true)}>
            {t('serverSettings.emojis.delete')}
          </button>
        </span>
      )}
      {confirmingDelete && (
        <ConfirmDialog
          title={t('serverSettings.emojis.deleteConfirm', { name: emoji.name })}
          message={t('serverManage.detail.delete')}
          confirmLabel={t('serverSettings.emojis.delete')}
          busyLabel={t('serverSettings.emojis.deleteBusy')}
          danger
          onConfirm={remove}
          onClose={() => setConfirmingDelete(false)}
        />
      )}
    </li>
  );
}
