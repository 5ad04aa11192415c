// The text box under a channel's timeline with everything around it: mention and command
// suggestions, the reply bar, the link preview, the attachments and the send button.
import { useCallback, useEffect, useMemo, useRef, type ChangeEvent, type KeyboardEvent } from 'react';
import { formatDateTime, useI18n } from '../../../foundation/i18n';
import { sendTyping, useTypingAnnouncer } from '../../../realtime';
import { useChannelMessageStore } from '../../messages/channelMessageStore';
import { useOfferedEdit } from '../../outbox/views/useOfferedEdit';
import { canAttachMore } from '../attachmentList';
import { isCommandText, resolveCommand } from '../slashCommands';
import { AttachmentTray } from './AttachmentTray';
import { CommandBar, CommandSuggestionList } from './CommandSuggestionList';
import { ComposerTextBox } from './ComposerTextBox';
import { LinkPreviewCard } from './LinkPreviewCard';
import { MentionSuggestionList } from './MentionSuggestionList';
import { ReplyBar } from './ReplyBar';
import { useChannelComposer } from './useChannelComposer';
import { useChannelWriteContext } from './useChannelWriteContext';
import { useComposerLinkPreview } from './useComposerLinkPreview';
import { useComposerSuggestions } from './useComposerSuggestions';
import './ChannelComposer.css';

export function ChannelComposer({ serverId, channelId }: { serverId: string; channelId: string }) {
  const { t, language } = useI18n();
  const inputRef = useRef<HTMLTextAreaElement>(null);
  const fileInputRef = useRef<HTMLInputElement>(null);
  // The box is disabled while a send runs; it takes the focus once it is enabled again.
  const focusBox = useCallback(() => void setTimeout(() => inputRef.current?.focus(), 0), []);
  const store = useChannelComposer(channelId, focusBox);
  const { draft, attachments, sendingCount, chosenCommandId, dismissedLink } = store();
  const context = useChannelWriteContext(serverId, channelId);
  const replyTarget = useChannelMessageStore((state) => state.replyTargets[channelId] ?? null);
  // Choosing a message to reply to moves the writer straight into the box.
  useEffect(() => {
    if (replyTarget) inputRef.current?.focus();
  }, [replyTarget]);
  const announcer = useTypingAnnouncer(channelId, sendTyping);
  const outboxTarget = useMemo(() => ({ kind: 'channel' as const, channelId }), [channelId]);
  useOfferedEdit(
    outboxTarget,
    () => store.getState().draft.value.trim() === '',
    (content) => {
      store.getState().loadDraft(content);
      inputRef.current?.focus();
    },
  );
  const preview = useComposerLinkPreview(store, draft.value);
  const suggestions = useComposerSuggestions(store, draft, context, inputRef);

  const sending = sendingCount > 0;
  const writable = context.maySend;
  const resolution = isCommandText(draft.value)
    ? resolveCommand(draft.value.trim(), context.commands, chosenCommandId)
    : null;

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing || suggestions.handleKey(event)) return;
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void store.getState().send();
    }
  };
  const onTextChange = (value: string, caret: number) => {
    store.getState().changeText(value, caret);
    if (value !== '') announcer.keystroke();
  };
  const onFilesPicked = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    // Reset so the same file can be picked again.
    event.target.value = '';
    if (files.length > 0) store.getState().addFiles(files);
  };

  const hasContent = draft.value.trim() !== '' || attachments.length > 0;
  const label = t('chat.placeholder', { name: context.channel?.name ?? '' });
  const closedText = context.timedOutUntil
    ? t('chat.timedOutUntil', { time: formatDateTime(context.timedOutUntil, language) })
    : t('errors.api.messages.send_blocked');

  return (
    <div className="composer" data-testid="channel-composer">
      {replyTarget && (
        <ReplyBar target={replyTarget} onCancel={() => useChannelMessageStore.getState().clearReplyTarget(channelId)} />
      )}
      {resolution?.kind === 'command' && <CommandBar command={resolution.command} />}
      {preview.status !== 'none' && preview.link !== dismissedLink && (
        <LinkPreviewCard state={preview} onDismiss={() => store.getState().dismissLinkPreview(preview.link)} />
      )}
      <AttachmentTray
        attachments={attachments}
        sending={sending}
        onRemove={(id) => store.getState().removeAttachment(id)}
        onRetry={() => void store.getState().send()}
      />
      <div className="composer__row">
        {suggestions.open === 'commands' && (
          <CommandSuggestionList
            commands={suggestions.commands}
            activeIndex={suggestions.activeIndex}
            onHighlight={suggestions.highlight}
            onChoose={suggestions.chooseCommand}
          />
        )}
        {suggestions.open === 'mentions' && (
          <MentionSuggestionList
            sections={suggestions.mentionSections}
            activeIndex={suggestions.activeIndex}
            onHighlight={suggestions.highlight}
            onAccept={suggestions.acceptMention}
          />
        )}
        <button
          type="button"
          className="composer__attach"
          aria-label={t('chat.attachFile')}
          title={t('chat.attachFile')}
          disabled={!writable || !canAttachMore(attachments, sending)}
          onClick={() => fileInputRef.current?.click()}
        >
          +
        </button>
        <input
          ref={fileInputRef}
          type="file"
          multiple
          hidden
          data-testid="composer-file-input"
          onChange={onFilesPicked}
        />
        <ComposerTextBox
          inputRef={inputRef}
          value={draft.value}
          mentions={draft.mentions}
          label={label}
          placeholder={writable ? label : closedText}
          disabled={!writable || sending}
          listId={suggestions.listId}
          activeDescendant={suggestions.activeOptionId}
          onTextChange={onTextChange}
          onCaretMove={(caret) => store.getState().moveCaret(caret)}
          onKeyDown={onKeyDown}
        />
        <button
          type="button"
          className="button composer__send"
          data-testid="composer-send"
          disabled={!writable || sending || !hasContent}
          onClick={() => void store.getState().send()}
        >
          {sending ? t('chat.sending') : t('chat.send')}
        </button>
      </div>
    </div>
  );
}
