// The outbox rows under a timeline: each message sent there and not stored yet, dimmed while it
// is on its way, or marked "not sent" with the reason and Retry, Edit and Delete.
import { memo, useLayoutEffect, useRef } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useI18n } from '../../../foundation/i18n';
import type { MentionDisplay } from '../../messages/views/mentionDisplay';
import { MessageContent } from '../../messages/views/MessageContent';
import { entriesOf, targetKeyOf, type OutboxEntry, type OutboxTarget } from '../outboxEntries';
import { deleteOutboxEntry, editOutboxEntry, retryOutboxEntry } from '../outboxOperations';
import { useOutboxStore } from '../outboxStore';
import './outbox.css';

const OutboxRow = memo(function OutboxRow({
  entry,
  mentions,
}: {
  entry: OutboxEntry;
  mentions: MentionDisplay | null;
}) {
  const { t } = useI18n();
  const failed = entry.status === 'failed';
  return (
    <li
      className={`outbox-row outbox-row--${failed ? 'failed' : 'pending'}`}
      data-testid="outbox-row"
      data-status={entry.status}
    >
      <MessageContent content={entry.content} mentions={mentions} />
      {entry.attachments.length > 0 && (
        <ul className="outbox-row__files">
          {entry.attachments.map((attachment) => (
            <li key={attachment.objectKey}>{attachment.fileName}</li>
          ))}
        </ul>
      )}
      {failed ? (
        <div className="outbox-row__failure" role="alert">
          <strong>{t('chat.outbox.notSent')}</strong>
          {entry.error && <span className="outbox-row__reason">{entry.error}</span>}
          <span className="outbox-row__actions">
            <button type="button" className="button button--secondary" onClick={() => retryOutboxEntry(entry.nonce)}>
              {t('chat.outbox.retry')}
            </button>
            {entry.attachments.length === 0 && (
              <button type="button" className="button button--secondary" onClick={() => editOutboxEntry(entry)}>
                {t('chat.outbox.edit')}
              </button>
            )}
            <button type="button" className="button button--danger" onClick={() => deleteOutboxEntry(entry)}>
              {t('chat.outbox.delete')}
            </button>
          </span>
        </div>
      ) : (
        <span className="outbox-row__state">{t('chat.outbox.pending')}</span>
      )}
    </li>
  );
});

export function OutboxRows({ target, mentions }: { target: OutboxTarget; mentions: MentionDisplay | null }) {
  const { t } = useI18n();
  const key = targetKeyOf(target);
  const entries = useOutboxStore(useShallow((state) => entriesOf(state, key)));
  const list = useRef<HTMLOListElement>(null);
  // The newest row is the one just written: it stays in view.
  useLayoutEffect(() => {
    const element = list.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [entries.length]);
  if (entries.length === 0) return null;
  return (
    <ol ref={list} className="outbox" aria-label={t('chat.outbox.label')} data-testid="outbox">
      {entries.map((entry) => (
        <OutboxRow key={entry.nonce} entry={entry} mentions={mentions} />
      ))}
    </ol>
  );
}
