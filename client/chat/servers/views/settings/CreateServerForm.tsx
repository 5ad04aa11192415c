// The "Create" tab of the add-server dialog: name a new server; it joins the server list.
import { useState } from 'react';
import { errorMessage } from '../../../../account/api';
import type { Server } from '../../../../account/records';
import { useI18n } from '../../../../foundation/i18n';
import { SERVER_NAME_MAX_LENGTH, validServerName } from './serverManagement';
import { serverManagement } from './sessionServerManagement';
import './serverDialogs.css';

export function CreateServerForm({ onDone }: { onDone: (server?: Server) => void }) {
  const { t } = useI18n();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const valid = validServerName(name);

  const submit = async () => {
    if (valid === null || busy) return;
    setBusy(true);
    setError(null);
    try {
      const server = await serverManagement.createServer(valid);
      setBusy(false);
      onDone(server);
    } catch (failure) {
      setError(errorMessage(failure, 'createServer.error.generic'));
      setBusy(false);
    }
  };

  return (
    <form
      className="create-server"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <label>
        {t('createServer.modal.nameLabel')}
        <input
          name="serverName"
          value={name}
          maxLength={SERVER_NAME_MAX_LENGTH}
          placeholder={t('createServer.modal.namePlaceholder')}
          autoFocus
          disabled={busy}
          aria-invalid={error !== null || undefined}
          onChange={(event) => setName(event.target.value)}
        />
      </label>
      {error && (
        <p className="dialog__error" role="alert">
          {error}
        </p>
      )}
      <div className="dialog__actions">
        <button type="submit" className="button" disabled={valid === null || busy}>
          {busy ? t('common.creating') : t('createServer.modal.createSubmit')}
        </button>
      </div>
    </form>
  );
}
