// A message turned into its editor: the content as a mention-aware draft, Enter saves, Shift+Enter
// breaks the line, Escape restores the stored text and closes. A failed save keeps it open.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { ComposerTextBox } from '../../composer/views/ComposerTextBox';
import { changeText, draftFromContent, encodedValue, moveCaret } from '../../composer/draft';
import type { MentionLabels } from '../../composer/mentionTokens';
import type { AnyMessage } from '../../messages/messageRecords';
import type { MessageActionScope } from '../messageActionScope';
import { saveEdit } from '../messageActions';
import { useMessageActionStore } from '../messageActionStore';

const NO_LABELS: MentionLabels = { userLabel: () => null, roleLabel: () => null };

export function MessageEditor({
  scope,
  message,
  labels,
}: {
  scope: MessageActionScope;
  message: AnyMessage;
  labels: MentionLabels | null;
}) {
  const { t } = useI18n();
  const inputRef = useRef<HTMLTextAreaElement>(null);
  const [draft, setDraft] = useState(() => draftFromContent(message.content, labels ?? NO_LABELS));
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    const box = inputRef.current;
    if (!box) return;
    box.focus();
    box.setSelectionRange(box.value.length, box.value.length);
  }, []);

  const close = () => useMessageActionStore.getState().stopEditing();
  const save = async () => {
    if (saving) return;
    setSaving(true);
    const done = await saveEdit(scope, message, encodedValue(draft));
    setSaving(false);
    if (done) close();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void save();
    }
  };

  return (
    <div className="message-editor">
      <ComposerTextBox
        inputRef={inputRef}
        value={draft.value}
        mentions={draft.mentions}
        label={t('chat.action.edit')}
        placeholder=""
        disabled={saving}
        activeDescendant={null}
        listId={null}
        testId="message-editor-input"
        onTextChange={(value, caret) => setDraft((current) => changeText(current, value, caret))}
        onCaretMove={(caret) => setDraft((current) => moveCaret(current, caret))}
        onKeyDown={onKeyDown}
      />
      <p className="message-editor__hint">{t('chat.editHint')}</p>
    </div>
  );
}
