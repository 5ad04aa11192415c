// The text box under a channel's timeline with everything around it: mention and command
// suggestions, the reply bar, the link preview, the attachments and the send button.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { linkPreviewApi } from '../../../account/api';
import { useAuthStore } from '../../../account/session';
import { useI18n } from '../../../foundation/i18n';
import { sendTyping, useTypingAnnouncer } from '../../../realtime';
import { useChannelMessageStore } from '../../messages/channelMessageStore';
import type { BotCommand, Role, ServerMember } from '../../servers/serverRecords';
import { useServerStore } from '../../servers/serverStore';
import { canAttachMore } from '../attachmentList';
import { createLinkPreviewWatcher, type LinkPreviewState } from '../linkPreviewWatcher';
import { findMentionTrigger } from '../mentionTrigger';
import { flattenSuggestions, moveActiveIndex, suggestMentions, type MentionSuggestion } from '../mentionSuggestions';
import { maySendInChannel } from '../sendPermission';
import { commandQuery, isCommandText, resolveCommand, suggestCommands } from '../slashCommands';
import { AttachmentTray } from './AttachmentTray';
import { CommandBar, CommandSuggestionList, COMMAND_LIST_ID, commandOptionId } from './CommandSuggestionList';
import { ComposerTextBox } from './ComposerTextBox';
import { LinkPreviewCard } from './LinkPreviewCard';
import { MentionSuggestionList, MENTION_LIST_ID, mentionOptionId } from './MentionSuggestionList';
import { ReplyBar } from './ReplyBar';
import { useChannelComposer } from './useChannelComposer';
import './ChannelComposer.css';

const NO_ROLES: Role[] = [];
const NO_MEMBERS: ServerMember[] = [];
const NO_COMMANDS: BotCommand[] = [];

/** The current time, read again when `moment` (a future time) arrives, so a timeout's end unlocks the box. */
function useClockAt(moment: string | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const at = moment ? Date.parse(moment) : NaN;
    if (!Number.isFinite(at)) return;
    const timer = setTimeout(() => setNow(Date.now()), Math.max(0, at - Date.now()) + 50);
    return () => clearTimeout(timer);
  }, [moment]);
  return now;
}

function useChannelContext(serverId: string, channelId: string) {
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const community = useServerStore(
    useShallow((state) => ({
      server: state.servers.find((entry) => entry.id === serverId) ?? null,
      channel: (state.channels[serverId] ?? []).find((entry) => entry.id === channelId) ?? null,
      roles: state.roles[serverId] ?? NO_ROLES,
      members: state.members[serverId] ?? NO_MEMBERS,
      commands: state.commands[serverId] ?? NO_COMMANDS,
    })),
  );
  const self = community.members.find((member) => member.userId === currentUserId) ?? null;
  const now = useClockAt(self?.timedOutUntil ?? null);
  const maySend = maySendInChannel({ ...community, member: self, currentUserId, now });
  return { ...community, currentUserId, maySend };
}

function useLinkPreview(value: string, followLink: (link: string | null) => void, setPreview: (state: LinkPreviewState) => void) {
  const [state, setState] = useState<LinkPreviewState>({ status: 'none' });
  const watcher = useMemo(
    () =>
      createLinkPreviewWatcher({
        resolve: (url, signal) => linkPreviewApi.resolve(url, signal),
        publish: (next) => {
          setState(next);
          setPreview(next);
          followLink(next.status === 'none' ? null : next.link);
        },
      }),
    [followLink, setPreview],
  );
  useEffect(() => () => watcher.dispose(), [watcher]);
  useEffect(() => watcher.update(value), [watcher, value]);
  return state;
}

export function ChannelComposer({ serverId, channelId }: { serverId: string; channelId: string }) {
  const { t } = useI18n();
  const inputRef = useRef<HTMLTextAreaElement>(null);
  const fileInputRef = useRef<HTMLInputElement>(null);
  // The box is disabled while a send runs; it takes the focus once it is enabled again.
  const focusBox = useCallback(() => void setTimeout(() => inputRef.current?.focus(), 0), []);
  const store = useChannelComposer(channelId, focusBox);
  const composer = store();
  const { draft, attachments, sendingCount, chosenCommandId, dismissedLink } = composer;
  const context = useChannelContext(serverId, channelId);
  const replyTarget = useChannelMessageStore((state) => state.replyTargets[channelId] ?? null);
  const announcer = useTypingAnnouncer(channelId, sendTyping);

  const setPreview = useMemo(
    () => (state: LinkPreviewState) => store.getState().setLinkPreview(state.status === 'ready' ? state.preview : null),
    [store],
  );
  const preview = useLinkPreview(draft.value, store.getState().followLink, setPreview);

  const sending = sendingCount > 0;
  const writable = context.maySend;

  // Which list is open: the command list takes precedence over mentions.
  const commandWord = writable ? commandQuery(draft.value, draft.caret) : null;
  const commandItems = commandWord === null ? [] : suggestCommands(context.commands, commandWord);
  const trigger = writable && commandItems.length === 0 ? findMentionTrigger(draft.value, draft.caret) : null;
  const mentionSections =
    trigger === null
      ? []
      : suggestMentions(trigger.query, { roles: context.roles, members: context.members, currentUserId: context.currentUserId });
  const mentionItems = flattenSuggestions(mentionSections);
  const openCount = commandItems.length > 0 ? commandItems.length : mentionItems.length;
  const activeIndex = openCount > 0 ? Math.min(draft.activeIndex, openCount - 1) : 0;

  const resolution = isCommandText(draft.value) ? resolveCommand(draft.value.trim(), context.commands, chosenCommandId) : null;
  const recognisedCommand = resolution?.kind === 'command' ? resolution.command : null;

  // After a programmatic change, the text box's caret goes where the draft says.
  const caretToPlace = useRef(false);
  useLayoutEffect(() => {
    const box = inputRef.current;
    if (!caretToPlace.current || !box || draft.caret < 0) return;
    caretToPlace.current = false;
    box.focus();
    box.setSelectionRange(draft.caret, draft.caret);
  }, [draft]);

  const acceptMention = (item: MentionSuggestion) => {
    if (!trigger) return;
    caretToPlace.current = true;
    store.getState().acceptMention(trigger, item);
  };
  const chooseCommand = (command: BotCommand) => {
    caretToPlace.current = true;
    store.getState().chooseCommand(command);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (openCount > 0) {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        store.getState().setActiveIndex(moveActiveIndex(activeIndex, event.key === 'ArrowDown' ? 1 : -1, openCount));
        return;
      }
      if (event.key === 'Enter' || event.key === 'Tab') {
        event.preventDefault();
        if (commandItems.length > 0) chooseCommand(commandItems[activeIndex]);
        else acceptMention(mentionItems[activeIndex]);
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        store.getState().dismissSuggestions();
        return;
      }
    }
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
  const channelName = context.channel?.name ?? '';
  const label = t('chat.placeholder', { name: channelName });
  const showPreview = preview.status !== 'none' && preview.link !== dismissedLink;

  return (
    <div className="composer" data-testid="channel-composer">
      {replyTarget && <ReplyBar target={replyTarget} onCancel={() => useChannelMessageStore.getState().clearReplyTarget(channelId)} />}
      {recognisedCommand && <CommandBar command={recognisedCommand} />}
      {showPreview && <LinkPreviewCard state={preview} onDismiss={() => store.getState().dismissLinkPreview(preview.link)} />}
      <AttachmentTray
        attachments={attachments}
        sending={sending}
        onRemove={(id) => store.getState().removeAttachment(id)}
        onRetry={() => void store.getState().send()}
      />
      <div className="composer__row">
        {commandItems.length > 0 && (
          <CommandSuggestionList
            commands={commandItems}
            activeIndex={activeIndex}
            onHighlight={(index) => store.getState().setActiveIndex(index)}
            onChoose={chooseCommand}
          />
        )}
        {commandItems.length === 0 && mentionItems.length > 0 && (
          <MentionSuggestionList
            sections={mentionSections}
            activeIndex={activeIndex}
            onHighlight={(index) => store.getState().setActiveIndex(index)}
            onAccept={acceptMention}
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
        <input ref={fileInputRef} type="file" multiple hidden data-testid="composer-file-input" onChange={onFilesPicked} />
        <ComposerTextBox
          inputRef={inputRef}
          value={draft.value}
          mentions={draft.mentions}
          label={label}
          placeholder={writable ? label : t('errors.api.messages.send_blocked')}
          disabled={!writable || sending}
          listId={commandItems.length > 0 ? COMMAND_LIST_ID : mentionItems.length > 0 ? MENTION_LIST_ID : null}
          activeDescendant={
            commandItems.length > 0 ? commandOptionId(activeIndex) : mentionItems.length > 0 ? mentionOptionId(activeIndex) : null
          }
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
