// The Join tab: an invite code or link, joined on submit; the error stays under the field.
import { useState } from 'react';
import { errorMessage } from '../../../account/api';
import { useI18n } from '../../../foundation/i18n';
import { joinServerFromText } from './joinServer';

export function JoinServerForm({
  onDone,
  onBusyChange,
}: {
  onDone: () => void;
  onBusyChange: (busy: boolean) => void;
}) {
  const { t } = useI18n();
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    if (busy || text.trim() === '') return;
    setBusy(true);
    onBusyChange(true);
    setError(null);
    try {
      await joinServerFromText(text);
      onDone();
    } catch (failure) {
      setError(errorMessage(failure, 'createServer.error.invalidInvite'));
    } finally {
      setBusy(false);
      onBusyChange(false);
    }
  };

  return (
    <form
      className="add-server__form"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <label className="add-server__field">
        <span>{t('createServer.modal.joinCodeLabel')}</span>
        <input
          value={text}
          onChange={(event) => setText(event.target.value)}
          placeholder={t('createServer.modal.joinCodePlaceholder')}
          aria-invalid={error !== null}
          aria-describedby={error ? 'join-server-error' : undefined}
          disabled={busy}
          autoFocus
        />
      </label>
      {error && (
        <p id="join-server-error" className="add-server__error" role="alert">
          {error}
        </p>
      )}
      <button type="submit" className="button button--wide" disabled={busy || text.trim() === ''}>
        {busy ? t('createServer.modal.validating') : t('createServer.modal.joinSubmit')}
      </button>
    </form>
  );
}
