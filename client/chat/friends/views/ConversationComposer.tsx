// The conversation composer: a plain text box (Enter sends, Shift+Enter breaks the line) that a
// block on either side of a direct conversation replaces with the matching notice.
import { useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { sendConversationTyping } from '../../../realtime';
import type { DirectContact } from '../../../foundation/app/workspaceStore';
import type { ComposerState } from '../composerState';
import { useOfferedEdit } from '../../outbox/views/useOfferedEdit';
import { sendConversationMessage } from '../friendsOperations';

const TYPING_GUARD_MS = 2000;

export function ConversationComposer({
  target,
  state,
}: {
  target: { conversationId: string } | { contact: DirectContact };
  state: ComposerState;
}) {
  const { t } = useI18n();
  const [text, setText] = useState('');
  const [sending, setSending] = useState(0);
  const lastTyping = useRef(0);
  const conversationId = 'conversationId' in target ? target.conversationId : null;
  const outboxTarget = useMemo(
    () => (conversationId ? { kind: 'conversation' as const, conversationId } : null),
    [conversationId],
  );
  useOfferedEdit(outboxTarget, () => text.trim() === '', setText);

  if (state.kind !== 'open') {
    const key = state.kind === 'blocked' ? 'social.friendsCenter.composer.blocked' : 'social.friendsCenter.composer.blockedByUser';
    return (
      <div className="conversation-composer conversation-composer--closed" role="status" data-testid="conversation-composer">
        {t(key)}
      </div>
    );
  }

  const send = async () => {
    const content = text.trim();
    if (content === '' || sending > 0) return;
    setText('');
    setSending((count) => count + 1);
    const sent = await sendConversationMessage(target, content);
    setSending((count) => count - 1);
    if (!sent) setText((current) => (current === '' ? content : current));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void send();
    }
  };

  const onChange = (value: string) => {
    setText(value);
    const now = Date.now();
    if ('conversationId' in target && value.trim() !== '' && now - lastTyping.current >= TYPING_GUARD_MS) {
      lastTyping.current = now;
      void sendConversationTyping(target.conversationId);
    }
  };

  const placeholder = t(state.placeholderKey, state.params);
  return (
    <div className="conversation-composer" data-testid="conversation-composer">
      <textarea
        className="conversation-composer__box"
        data-start-focus=""
        rows={1}
        value={text}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <button type="button" className="button" disabled={text.trim() === '' || sending > 0} onClick={() => void send()}>
        {t('chat.send')}
      </button>
    </div>
  );
}
