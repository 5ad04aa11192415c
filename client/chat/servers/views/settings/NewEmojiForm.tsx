// Name and image of a new custom emoji; the name is checked first, then the file.
import { useRef, useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { toast } from '../../../../ui/toasts/toastStore';
import { checkNewEmoji, EMOJI_FILE_TYPES, EMOJI_NAME_MAX_LENGTH } from './emojiForm';
import { emojiOperations } from './sessionEmojiOperations';

export function NewEmojiForm({ serverId, onCreated }: { serverId: string; onCreated: () => Promise<void> }) {
  const { t } = useI18n();
  const picker = useRef<HTMLInputElement>(null);
  const [name, setName] = useState('');
  const [file, setFile] = useState<File | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const clear = () => {
    setName('');
    setFile(null);
    setError(null);
  };

  const submit = async () => {
    if (busy) return;
    const check = checkNewEmoji(name, file);
    if (!check.ok || !file) {
      setError(t(check.ok ? 'serverSettings.emojis.fileRequired' : check.errorKey));
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await emojiOperations.create(serverId, { name: check.name, isAnimated: check.isAnimated, file });
      toast.success(t('serverSettings.emojis.createSuccess'));
      clear();
      await onCreated();
    } catch (failure) {
      toast.error(errorMessage(failure, 'serverSettings.emojiCreateFailed'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="settings-card new-emoji"
      aria-label={t('serverSettings.emojis.createTitle')}
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <h4>
        {t('serverSettings.emojis.createTitle')} <span className="chip">{t('serverSettings.emojis.createChip')}</span>
      </h4>
      <p className="settings-card__body">{t('serverSettings.emojis.createBody')}</p>
      <label>
        {t('serverSettings.emojis.nameLabel')}
        <input
          value={name}
          maxLength={EMOJI_NAME_MAX_LENGTH}
          placeholder={t('serverSettings.emojis.namePlaceholder')}
          disabled={busy}
          onChange={(event) => setName(event.target.value)}
        />
      </label>
      <div className="new-emoji__file">
        <span className="new-emoji__file-label">{t('serverSettings.emojis.fileLabel')}</span>
        <input
          ref={picker}
          type="file"
          accept={EMOJI_FILE_TYPES}
          hidden
          data-testid="emoji-file-input"
          onChange={(event) => {
            const picked = event.target.files?.[0] ?? null;
            event.target.value = '';
            if (picked) setFile(picked);
          }}
        />
        <button
          type="button"
          className="button button--secondary"
          disabled={busy}
          onClick={() => picker.current?.click()}
        >
          {file ? t('serverSettings.emojis.changeFile') : t('serverSettings.emojis.selectFile')}
        </button>
        <span className="new-emoji__file-name">{file ? file.name : t('serverSettings.emojis.noFile')}</span>
      </div>
      {error && (
        <p className="dialog__error" role="alert">
          {error}
        </p>
      )}
      <div className="settings-card__actions">
        <button type="button" className="button button--secondary" disabled={busy} onClick={clear}>
          {t('serverSettings.emojis.clear')}
        </button>
        <button type="submit" className="button" disabled={busy}>
          {busy ? t('serverSettings.emojis.createBusy') : t('serverSettings.emojis.create')}
        </button>
      </div>
    </form>
  );
}
