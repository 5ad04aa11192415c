// Which suggestion list is open for the draft (bot commands first, else mentions), the keys that
// drive it, and accepting an item with the caret placed after the inserted text.
import { useLayoutEffect, useRef, type KeyboardEvent, type RefObject } from 'react';
import type { BotCommand } from '../../servers/serverRecords';
import type { Draft } from '../draft';
import { findMentionTrigger } from '../mentionTrigger';
import { flattenSuggestions, moveActiveIndex, suggestMentions, type MentionSuggestion } from '../mentionSuggestions';
import { commandQuery, suggestCommands } from '../slashCommands';
import { COMMAND_LIST_ID, commandOptionId } from './CommandSuggestionList';
import { MENTION_LIST_ID, mentionOptionId } from './MentionSuggestionList';
import type { ChannelComposerStore } from './useChannelComposer';
import type { ChannelWriteContext } from './useChannelWriteContext';

export function useComposerSuggestions(
  store: ChannelComposerStore,
  draft: Draft,
  context: ChannelWriteContext,
  inputRef: RefObject<HTMLTextAreaElement | null>,
) {
  const commandWord = context.maySend ? commandQuery(draft.value, draft.caret) : null;
  const commands = commandWord === null ? [] : suggestCommands(context.commands, commandWord);
  const trigger = context.maySend && commands.length === 0 ? findMentionTrigger(draft.value, draft.caret) : null;
  const mentionSections =
    trigger === null
      ? []
      : suggestMentions(trigger.query, {
          roles: context.roles,
          members: context.members,
          currentUserId: context.currentUserId,
        });
  const mentions = flattenSuggestions(mentionSections);
  const open: 'commands' | 'mentions' | null =
    commands.length > 0 ? 'commands' : mentions.length > 0 ? 'mentions' : null;
  const count = open === 'commands' ? commands.length : mentions.length;
  const activeIndex = count > 0 ? Math.min(draft.activeIndex, count - 1) : 0;

  // After a programmatic change, the text box's caret goes where the draft says.
  const caretToPlace = useRef(false);
  useLayoutEffect(() => {
    const box = inputRef.current;
    if (!caretToPlace.current || !box || draft.caret < 0) return;
    caretToPlace.current = false;
    box.focus();
    box.setSelectionRange(draft.caret, draft.caret);
  }, [draft, inputRef]);

  const acceptMention = (item: MentionSuggestion) => {
    if (!trigger) return;
    caretToPlace.current = true;
    store.getState().acceptMention(trigger, item);
  };
  const chooseCommand = (command: BotCommand) => {
    caretToPlace.current = true;
    store.getState().chooseCommand(command);
  };

  /** True when the key belonged to the open list. */
  const handleKey = (event: KeyboardEvent<HTMLTextAreaElement>): boolean => {
    if (open === null) return false;
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp':
        store.getState().setActiveIndex(moveActiveIndex(activeIndex, event.key === 'ArrowDown' ? 1 : -1, count));
        break;
      case 'Enter':
      case 'Tab':
        if (open === 'commands') chooseCommand(commands[activeIndex]);
        else acceptMention(mentions[activeIndex]);
        break;
      case 'Escape':
        store.getState().dismissSuggestions();
        break;
      default:
        return false;
    }
    event.preventDefault();
    return true;
  };

  return {
    open,
    commands,
    mentionSections,
    activeIndex,
    listId: open === 'commands' ? COMMAND_LIST_ID : open === 'mentions' ? MENTION_LIST_ID : null,
    activeOptionId:
      open === 'commands' ? commandOptionId(activeIndex) : open === 'mentions' ? mentionOptionId(activeIndex) : null,
    highlight: (index: number) => store.getState().setActiveIndex(index),
    acceptMention,
    chooseCommand,
    handleKey,
  };
}
